#pragma once
// How a player item's pictures are drawn: the clip's picture recipe (turn, crop, scale, grade) at a render size
// and frame duration fixed when the composition is built. A composition owns everything its grade reads, so
// two compositions never share state: each item draws with its own recipe.
#include "platform/media/MediaTime.h"
#include "platform/media/PictureRecipe.h"

namespace dorvik {

struct VideoComposition {
    // Drawn by the player's picture stage; its grade is called on the render thread, possibly at a size
    // smaller than the render size when the view is smaller.
    PictureRecipe picture;
    // The size of the picture after the turn, in source pixels.
    int renderWidth = 0;
    int renderHeight = 0;
    // One frame's length, exact (1001/30000 for 29.97 fps); invalid when unknown.
    MediaTime frameDuration = MediaTime::invalid();
};

}  // namespace dorvik
