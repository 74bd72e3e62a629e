#pragma once
// Private to the media layer: decoded sound on its way from the audio decode thread to the sink. It knows
// the media time of its next unread sample, which is what the audio-driven clock reads.
#include "platform/base/StopFlag.h"
#include "platform/media/MediaDecoder.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace dorvik {

class AudioRing {
public:
    using Clock = std::chrono::steady_clock;

    AudioRing(int bytesPerSecond, int bytesPerFrame, size_t capacityBytes)
        : bytesPerSecond_(bytesPerSecond), bytesPerFrame_(bytesPerFrame), capacity_(capacityBytes) {}

    // Empties the ring; the next sample played is the one at `time` seconds.
    void reset(double time);
    // Decode thread: appends, waiting while the ring is full. Throws TaskCancelled on `stop` or close().
    void push(const DecodedAudio& audio, const StopFlag& stop);
    // Decode thread: nothing more will come until the next reset.
    void finish();
    // Wakes a waiting push for good (the run is stopping).
    void close();

    // Sink side: copies up to `max` bytes (whole frames); returns how many.
    size_t read(char* dst, size_t max);
    // The null sink: drops everything before `time` seconds, as a device playing in real time would have.
    void consumeUntil(double time);

    struct Position {
        double time = 0;              // of the next unread sample
        Clock::time_point readAt{};   // when the sink last read; default before the first read
        bool exhausted = false;       // finished and empty
    };
    Position position() const;

private:
    void dropFront(size_t bytes);

    const int bytesPerSecond_, bytesPerFrame_;
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::deque<char> bytes_;
    double time_ = 0;
    Clock::time_point readAt_{};
    bool finished_ = false, closed_ = false;
};

}  // namespace dorvik
