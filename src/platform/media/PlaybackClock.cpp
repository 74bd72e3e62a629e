/*
 * Keeps a media time paired with the steady-clock moment it was set. start() sets the pair, now()
 * extrapolates from it or follows the ring's position, and stop() freezes the last reading as the
 * anchor that now() returns until the next start().
 */
#include "platform/media/PlaybackClock.h"

#include <algorithm>

namespace dorvik {

void PlaybackClock::start(double time, double rate, std::shared_ptr<AudioRing> audio, bool device) {
    std::lock_guard lock(mutex_);
    anchor_ = time, rate_ = rate, anchorAt_ = Clock::now();
    audio_ = std::move(audio), device_ = device, running_ = true;
}

void PlaybackClock::stop() {
    // Read before locking: now() takes the same non-recursive mutex.
    const double t = now();
    std::lock_guard lock(mutex_);
    anchor_ = t, running_ = false, audio_.reset();
}

void PlaybackClock::setDeviceLatency(double seconds) {
    std::lock_guard lock(mutex_);
    latency_ = seconds;
}

// The caller holds mutex_. From anchor 10 at rate -2, 1.5 s later gives 7.
double PlaybackClock::wallNow(Clock::time_point at) const {
    return anchor_ + std::chrono::duration<double>(at - anchorAt_).count() * rate_;
}

double PlaybackClock::rate() const {
    std::lock_guard lock(mutex_);
    return running_ ? rate_ : 0;
}

double PlaybackClock::now() const {
    std::lock_guard lock(mutex_);
    if (!running_) return anchor_;
    const auto at = Clock::now();
    const double wall = wallNow(at);
    if (!audio_) return wall;
    if (!device_) {
        // Without a device, reading the time is what drains the ring.
        audio_->consumeUntil(wall);
        return wall;
    }
    const AudioRing::Position p = audio_->position();
    if (p.readAt == Clock::time_point{}) return anchor_;  // the device has not started yet
    const double sinceRead = std::chrono::duration<double>(at - p.readAt).count();
    const double heard = p.time - latency_;
    // After the last sound the picture goes on at the wall clock's pace.
    if (p.exhausted) return std::max(anchor_, heard + sinceRead);
    // Capped at what the device has taken, and never before the anchor: with anchor 10, p.time
    // 10.1, latency 0.2 and 0.05 s since the read, 9.95 becomes 10.
    return std::max(anchor_, std::min(p.time, heard + sinceRead));
}

}  // namespace dorvik
