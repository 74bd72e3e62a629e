/*
 * Builds the preview by taking turn, size and frame length from trackComposition and then
 * attaching a PreviewCompositor as the step that grades each picture.
 */
#include "color/engine/PreviewCompositor.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/TrackComposition.h"
#include "platform/media/MediaAsset.h"

namespace dorvik {

std::optional<VideoComposition> makeColorPreviewComposition(ColorRenderService& colors, const MediaAsset& asset,
                                                            std::optional<int> rotation,
                                                            const std::optional<ColorAdjustment>& adjustment) {
    const bool gradeActive = adjustment && !adjustment->isNeutral();
    // A rotation of 0 is still a rotation and gets a composition, while a neutral adjustment
    // counts the same as none.
    if (!rotation && !gradeActive) return std::nullopt;
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) return std::nullopt;
    std::optional<VideoComposition> composition = trackComposition(*track, rotation);
    if (!composition) return std::nullopt;
    // Made only after the track and its size have passed, so an early return costs no grade.
    FrameFilter grade = gradeActive ? colors.makeGradeFilter(*adjustment) : FrameFilter{};
    composition->picture.grade = PreviewCompositor({rotation, adjustment}, std::move(grade));
    return composition;
}

}  // namespace dorvik
