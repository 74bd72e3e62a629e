#pragma once
// The shape of a video track's composition: the turn of its picture, the size after the turn and the length of
// one frame. Shared by the graded and the rotated preview compositions, which add their own filter.
#include "platform/media/MediaAsset.h"
#include "platform/media/VideoComposition.h"

#include <optional>

namespace dorvik {

// One frame's length when the track states no frame rate.
inline constexpr MediaTime kDefaultFrameDuration{1, 30};

// A composition of `track` without a filter. A manual rotation (any multiple of 90, negative turning
// counter-clockwise) replaces the file's own turn; without one the picture is turned as the file asks, or
// left as stored when the file's transform is not a quarter turn. Nothing when the turned picture is empty.
std::optional<VideoComposition> trackComposition(const MediaTrack& track, std::optional<int> manualRotation);

}  // namespace dorvik
