#pragma once
// The preview of a clip with a manual rotation: the player turns each picture by the rotation and the
// compositor then grades it. Every composition owns its compositor, with the rotation and grade it was built
// with, so a composition built for one clip keeps drawing that clip's way after others are built.
#include "model/ColorAdjustment.h"
#include "platform/media/VideoComposition.h"

#include <optional>
#include <utility>

namespace dorvik {

class ColorRenderService;
class MediaAsset;

class PreviewCompositor {
public:
    // What the composition was built with, exactly as the caller passed it.
    struct Data {
        std::optional<int> manualRotationDegrees;
        std::optional<ColorAdjustment> colorAdjustment;
    };

    // `grade` grades a turned picture in place; empty leaves pictures as they are.
    PreviewCompositor(Data data, FrameFilter grade) : data_(std::move(data)), grade_(std::move(grade)) {}

    const Data& data() const { return data_; }

    // Grades one turned picture; the grade of the composition.s recipe.
    void operator()(VideoFrame& frame) const {
        if (grade_) grade_(frame);
    }

private:
    Data data_;
    FrameFilter grade_;
};

// The preview composition of the asset's first video track, turned by `rotation` (a manual rotation replaces
// the file's own; without one the file's turn is kept) and graded by `adjustment` when it changes anything.
// Nothing without a rotation and an active grade, without a video track or for an empty picture. The filter
// is a PreviewCompositor. Reads the LUT and bakes the grade on the calling thread.
std::optional<VideoComposition> makeColorPreviewComposition(ColorRenderService& colors, const MediaAsset& asset,
                                                            std::optional<int> rotation,
                                                            const std::optional<ColorAdjustment>& adjustment);

}  // namespace dorvik
