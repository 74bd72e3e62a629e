/*
 * Turns the plan's clip list into the row total and a rough size in bytes. A clip can add both a
 * whole-clip row and subclip rows, and both its sizes then enter the sum.
 */
#include "handoff/HandoffPlan.h"

#include <cmath>

namespace dorvik {

int64_t HandoffPlan::wholeClipCount() const {
    int64_t count = 0;
    for (const auto& clip : clips) count += clip.isWholeClipSelected ? 1 : 0;
    return count;
}

int64_t HandoffPlan::rowCount() const {
    int64_t count = wholeClipCount();
    for (const auto& clip : clips) count += static_cast<int64_t>(clip.standaloneSubclips.size());
    return count;
}

int64_t HandoffPlan::estimatedBytes() const {
    double sum = 0;
    for (const auto& clip : clips) {
        const auto& video = clip.video;
        double clipTotal = 0;
        if (clip.isWholeClipSelected && video.fileSizeBytes) {
            clipTotal = std::max<double>(0, static_cast<double>(*video.fileSizeBytes));
        }
        for (const auto& subclip : clip.standaloneSubclips) {
            // A NaN or reversed range counts as zero seconds, so one bad subclip cannot spoil the
            // sum.
            double duration = subclip.outSeconds - subclip.inSeconds;
            if (std::isnan(duration) || duration < 0) duration = 0;
            if (video.bitRateBps && *video.bitRateBps > 0) {
                // The factor 0.125 turns bits into bytes: 8,000,000 bit/s over 10 s gives
                // 10,000,000 bytes.
                clipTotal += static_cast<double>(*video.bitRateBps) * 0.125 * duration;
            } else if (video.fileSizeBytes && video.durationSeconds > 0) {
                clipTotal += duration / video.durationSeconds * static_cast<double>(*video.fileSizeBytes);
            }
        }
        sum += clipTotal;
    }
    if (!std::isfinite(sum) || sum <= 0) return 0;
    // Stays below the int64_t maximum of about 9.22e18, since casting a larger double would be
    // undefined.
    if (sum >= 9.0e18) return 9'000'000'000'000'000'000;
    return static_cast<int64_t>(sum);
}

}  // namespace dorvik
