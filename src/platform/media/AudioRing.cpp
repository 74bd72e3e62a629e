/*
 * Holds decoded bytes between a thread that pushes and a sink that reads, all state under one
 * mutex. Bytes leave by read or consumeUntil, both through dropFront, which moves the media time
 * on and wakes a waiting push. After close, push throws until reset clears both flags.
 */
#include "platform/media/AudioRing.h"

#include <algorithm>
#include <cmath>

namespace dorvik {

void AudioRing::reset(double time) {
    std::lock_guard lock(mutex_);
    bytes_.clear();
    time_ = time;
    readAt_ = {};
    finished_ = closed_ = false;
    space_.notify_all();
}

void AudioRing::push(const DecodedAudio& audio, const StopFlag& stop) {
    std::unique_lock lock(mutex_);
    // Size is tested before the insert, so a chunk may overshoot: 999 bytes held of 1000 still
    // admits 500 more.
    space_.wait(lock, [&] { return bytes_.size() < capacity_ || closed_ || stop.stopRequested(); });
    stop.throwIfStopRequested();
    if (closed_) throw TaskCancelled();
    if (bytes_.empty()) time_ = audio.time.seconds();  // a gap or the first chunk decides where the sound stands
    bytes_.insert(bytes_.end(), audio.bytes.begin(), audio.bytes.end());
}

void AudioRing::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

void AudioRing::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    space_.notify_all();
}

// Callers hold mutex_ and pass at most the bytes held. At 192000 bytes per second, dropping 1920
// adds 0.01 s.
void AudioRing::dropFront(size_t n) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    time_ += static_cast<double>(n) / bytesPerSecond_;
    space_.notify_all();
}

size_t AudioRing::read(char* dst, size_t max) {
    std::lock_guard lock(mutex_);
    size_t n = std::min(max, bytes_.size());
    // A partial frame stays behind: 1023 bytes with 4-byte frames gives 1020.
    n -= n % static_cast<size_t>(bytesPerFrame_);
    std::copy_n(bytes_.begin(), n, dst);
    dropFront(n);
    readAt_ = Clock::now();
    return n;
}

void AudioRing::consumeUntil(double time) {
    std::lock_guard lock(mutex_);
    if (time <= time_) return;
    size_t n = std::min(bytes_.size(), static_cast<size_t>(std::floor((time - time_) * bytesPerSecond_)));
    n -= n % static_cast<size_t>(bytesPerFrame_);
    dropFront(n);
    readAt_ = Clock::now();
}

AudioRing::Position AudioRing::position() const {
    std::lock_guard lock(mutex_);
    return {time_, readAt_, finished_ && bytes_.empty()};
}

}  // namespace dorvik
