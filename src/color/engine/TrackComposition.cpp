/*
 * Works out the turn first, then the size after that turn, and last the frame length; the rounded
 * size decides whether there is a composition at all.
 */
#include "color/engine/TrackComposition.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace dorvik {

std::optional<VideoComposition> trackComposition(const MediaTrack& track, std::optional<int> manualRotation) {
    VideoComposition composition;
    double width = track.naturalWidth;
    double height = track.naturalHeight;
    if (manualRotation) {
        // Brings any angle into 0 to 359, as % keeps the sign: -90 stays -90, plus 360 is 270; 450
        // leaves 90, and the outer % takes 450 back to 90.
        const int turn = ((*manualRotation % 360) + 360) % 360;
        composition.picture.rotationDegrees = turn;
        if (turn == 90 || turn == 270) std::swap(width, height);
    } else if (const auto turn = track.preferredTransform.quarterTurnDegrees()) {
        composition.picture.rotationDegrees = *turn;
        std::tie(width, height) = track.preferredTransform.transformedBoundingSize(width, height);
    }
    composition.renderWidth = static_cast<int>(std::lround(width));
    composition.renderHeight = static_cast<int>(std::lround(height));
    // Tested after rounding, so a side of 0.4 becomes 0 and gives nothing.
    if (composition.renderWidth <= 0 || composition.renderHeight <= 0) return std::nullopt;
    // The stated rate as a fraction, so 29.97 fps paces at 1001/30000 s rather than a rounded 1/29.
    composition.frameDuration =
        track.nominalFrameDuration.isValid() ? track.nominalFrameDuration : kDefaultFrameDuration;
    return composition;
}

}  // namespace dorvik
