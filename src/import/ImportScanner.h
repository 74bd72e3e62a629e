#pragma once
// Finds footage in import sources.
#include "import/ScannedVideo.h"

#include <filesystem>
#include <vector>

namespace dorvik {

class ImportScanner {
public:
    // True when the file's name says it is video or sound (media_type::isVideoFile, which the
    // store's media source guard shares).
    static bool isVideoFile(const std::filesystem::path& file);

    // The video files of the sources (folders, with their subfolders when `recursive`, and single files),
    // each paired with its camera sidecar, in the order found. Blocking: callers run it off the GUI thread.
    // Never throws; what cannot be read is skipped.
    static std::vector<ScannedVideo> scan(const std::vector<std::filesystem::path>& sources, bool recursive);
};

}  // namespace dorvik
