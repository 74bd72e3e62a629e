#pragma once
// Finds footage in import sources.
#include <filesystem>

namespace dorvik {

class ImportScanner {
public:
    // True when the file's name says it is video or sound: its type by extension (the file is never
    // opened) is video/* or audio/* or derives from one, or else its extension, lower-cased, is one of
    // the camera and delivery containers mp4, m4v, mov, qt, mxf, avi, mkv, mts, m2ts, ts.
    static bool isVideoFile(const std::filesystem::path& file);
};

}  // namespace dorvik
