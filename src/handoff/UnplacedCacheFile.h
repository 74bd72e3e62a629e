#pragma once
// A cache file that the hand-off found in the source project's cache but could not place in the package.
#include <string>

namespace dorvik {

struct UnplacedCacheFile {
    std::string file;  // relative to the cache folder, as ProjectCache lays it out ("thumbnails/<id>.jpg")
    std::string why;   // "another file already has its name in the package", or the system's reason

    friend bool operator==(const UnplacedCacheFile&, const UnplacedCacheFile&) = default;
};

}  // namespace dorvik
