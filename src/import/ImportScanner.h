#pragma once
// Finds footage in import sources.
#include <filesystem>

namespace dorvik {

class ImportScanner {
public:
    // True when the file's name says it is video or sound (media_type::isVideoFile, which the
    // store's media source guard shares).
    static bool isVideoFile(const std::filesystem::path& file);
};

}  // namespace dorvik
