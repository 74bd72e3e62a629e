#pragma once
// Private to the media layer: where a transport stream says its clock starts anew. A jump in its picture times is
// pictures lost unless the stream marks a new time base there: a packet of its program clock's PID whose adaptation
// field sets the discontinuity indicator, as a recorder does where it joins recordings or restarts its clock.
#include <cstdint>
#include <string>

namespace dorvik::transport_clock {

// Whether a packet of `url` from byte `from` up to and with the one at byte `to` marks a new time base: one of the
// PID `clockPid`, or, where the stream names none (negative), one carrying a clock sample. Both bytes are where
// packets start, as the demuxer gives them. Reads the span alone, at most a few megabytes: a longer span, or one that
// cannot be read, marks none.
bool restartsBetween(const std::string& url, int clockPid, int64_t from, int64_t to);

}  // namespace dorvik::transport_clock
