#pragma once
// How a player item's pictures are drawn: a quarter-turn rotation and then a per-frame filter (the grade),
// at a render size and frame duration fixed when the composition is built. A composition owns everything its
// filter reads, so two compositions never share state: each item draws with its own rotation and grade.
#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrame.h"

#include <optional>

namespace dorvik {

struct VideoComposition {
    // Degrees the picture is turned clockwise before filtering; absent keeps the stored picture as it is
    // (the file's own rotation is not applied either). Only multiples of 90 are honoured.
    std::optional<int> rotationDegrees;
    // The size of the picture after the turn, in source pixels.
    int renderWidth = 0;
    int renderHeight = 0;
    // One frame's length, exact (1001/30000 for 29.97 fps); invalid when unknown.
    MediaTime frameDuration = MediaTime::invalid();
    // Grades the turned picture in place (rgba8); empty draws the turned picture unchanged. Called on the
    // player's render thread, possibly at a size smaller than the render size when the view is smaller.
    FrameFilter filter;
};

}  // namespace dorvik
