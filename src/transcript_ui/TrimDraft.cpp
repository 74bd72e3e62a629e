/*
 * Clamping moves one edge and gives a time back for whatever is asked, while a nudge recomputes
 * both edges and refuses a range that comes out too short. isChanged() compares what effective()
 * returns, so an edge without a draft counts as unchanged.
 */
#include "transcript_ui/TrimDraft.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvik::trim_draft {

double clampedIn(double seconds, std::optional<double> draftOut) {
    const double upper = draftOut ? *draftOut - kMinimumLength : std::numeric_limits<double>::max();
    // The bound of 0 wins: with a draft out of 0.03 the upper bound is -0.02 and the result is 0,
    // a pair canApply() refuses.
    return std::max(0.0, std::min(seconds, upper));
}

double clampedOut(double seconds, std::optional<double> draftIn, double clipDuration) {
    return std::max(draftIn.value_or(0.0) + kMinimumLength, std::min(seconds, clipDuration));
}

std::optional<std::pair<double, double>> nudged(double in, double out, double clipDuration, Edge edge, double step) {
    const double newIn = std::max(edge == Edge::in ? in + step : in, 0.0);
    const double newOut = std::min(edge == Edge::out ? out + step : out, clipDuration);
    // In 2.0 and out 2.5 with the in edge nudged by 0.5 gives 2.5 and 2.5, which is refused.
    if (!(newOut > newIn + kMinimumLength)) return std::nullopt;
    return std::pair{newIn, newOut};
}

bool canApply(std::optional<double> draftIn, std::optional<double> draftOut) {
    return draftIn && draftOut && *draftOut > *draftIn + kMinimumLength;
}

std::pair<double, double> effective(const Subclip& stored, std::optional<double> draftIn, std::optional<double> draftOut) {
    return {draftIn.value_or(stored.inSeconds), draftOut.value_or(stored.outSeconds)};
}

bool isChanged(const Subclip& stored, std::optional<double> draftIn, std::optional<double> draftOut) {
    const auto [in, out] = effective(stored, draftIn, draftOut);
    return std::abs(in - stored.inSeconds) > kChangeTolerance || std::abs(out - stored.outSeconds) > kChangeTolerance;
}

}  // namespace dorvik::trim_draft
