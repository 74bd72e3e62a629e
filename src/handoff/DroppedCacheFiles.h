#pragma once
// The cache files of one handed-off clip that the package lacks because they could not be placed there; its
// project may still name them. The done screen counts them as problems, naming the clip.
#include "handoff/UnplacedCacheFile.h"

#include <string>
#include <vector>

namespace dorvik {

struct DroppedCacheFiles {
    std::string videoFileName;  // the clip's file name, as its row is shown
    std::vector<UnplacedCacheFile> files;

    friend bool operator==(const DroppedCacheFiles&, const DroppedCacheFiles&) = default;
};

}  // namespace dorvik
