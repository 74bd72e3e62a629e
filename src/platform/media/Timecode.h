#pragma once
// SMPTE timecodes as files state them: "10:00:00:00", or "10:00:00;00" where drop-frame labels skip numbers to
// keep 29.97 and 59.94 fps footage on the clock. A trimmed output starts later than its source, so its timecode
// is the source's moved on by the pictures it leaves out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct AVFormatContext;

namespace dorvik::timecode {

// The label as a timecode counted at `rateNum`/`rateDen` pictures a second can state it: a drop-frame label
// ("01:00:00;00") at a rate that drops no labels (23.976, 25, …, as a card may tag such footage) becomes the same
// label counted at the nominal rate without dropping ("01:00:00:00"); any other label is kept. Absent when the text
// is no timecode.
std::optional<std::string> heldAt(std::string_view timecode, int rateNum, int rateDen);

// The label `frames` pictures after `timecode`, counting `rateNum`/`rateDen` pictures a second (drop-frame labels
// skip as drop-frame timecode does) and wrapping at 24 hours; absent when the text is no timecode at that rate.
std::optional<std::string> advanced(std::string_view timecode, int rateNum, int rateDen, int64_t frames);

// Media layer: gives `output` the source's timecode (the container's, or its timecode or video track's) as the
// container's "timecode" tag, from which the MP4 writer makes the output's timecode track, in the form its picture
// rate holds (heldAt). With `inPointUs`, the time of the output's first picture on the source's clock
// (microseconds), the timecode is moved to that picture; a text that is no timecode is left out, with a warning in
// the log, rather than stamped wrong. Call it before the header is written.
void carryOver(const AVFormatContext* source, AVFormatContext* output, std::optional<int64_t> inPointUs);

}  // namespace dorvik::timecode
