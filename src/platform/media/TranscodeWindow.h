#pragma once
// Private to the media layer: the part of the source an export writes, and the progress through it (never moving
// back, 1 only when finished).
#include "platform/media/FFmpeg.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace dorvik {

struct TranscodeWindow {
    int64_t baseUs = 0, startUs = 0, durationUs = INT64_MAX;
    double totalSeconds = 0;
    std::atomic<float>* progress = nullptr;

    int64_t offsetIn(AVRational tb) const { return av_rescale_q(baseUs + startUs, AV_TIME_BASE_Q, tb); }
    int64_t endIn(AVRational tb) const {
        return durationUs == INT64_MAX ? INT64_MAX : av_rescale_q(durationUs, AV_TIME_BASE_Q, tb);
    }
    void report(double seconds) const {
        if (totalSeconds > 0)
            *progress = static_cast<float>(std::clamp(seconds / totalSeconds, double(progress->load()), 0.99));
    }
};

}  // namespace dorvik
