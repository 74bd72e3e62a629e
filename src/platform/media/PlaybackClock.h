#pragma once
// Private to the media layer: the one clock that the player's video follows. While sound plays through a
// device it is the sound's position (the time of what the device has taken, less what it still holds, moved
// on by the wall clock since it last took some); otherwise a wall clock at the play rate. A null sink
// drains the sound at the wall clock's pace, so the sound never falls behind the picture.
#include "platform/media/AudioRing.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace dorvik {

class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    // Runs from `time` (seconds) at `rate`; `audio` (may be null) drives it, through a device when `device`.
    void start(double time, double rate, std::shared_ptr<AudioRing> audio, bool device);
    // Holds the clock where it is now.
    void stop();
    // The seconds the device holds before what it took is heard.
    void setDeviceLatency(double seconds);
    double now() const;
    double rate() const;

private:
    double wallNow(Clock::time_point at) const;

    mutable std::mutex mutex_;
    double anchor_ = 0, rate_ = 0, latency_ = 0;
    Clock::time_point anchorAt_{};
    std::shared_ptr<AudioRing> audio_;
    bool device_ = false, running_ = false;
};

}  // namespace dorvik
