#pragma once
// One video file an import scan found, with the camera sidecar beside it when there is one.
#include "model/SidecarType.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

struct ScannedVideo {
    std::string id;                 // a fresh upper-case UUID on every scan
    std::filesystem::path path;     // as the scan reached it; links are not resolved
    uint64_t fileSizeBytes = 0;
    std::optional<std::filesystem::path> sidecarPath;
    std::optional<SidecarType> sidecarType;
    std::optional<std::string> contentHash;  // the quick fingerprint, filled in after the scan
    // The camera-sidecar rule refused the sidecar (judged after the scan): the preview does not promise it.
    bool sidecarRefused = false;
    // Why the file cannot be imported, when it cannot: a project holds text only, so a path that is not
    // UTF-8 could never be saved. The preview lists such a file without offering it.
    std::optional<std::string> notImportable;

    friend bool operator==(const ScannedVideo&, const ScannedVideo&) = default;
};

}  // namespace dorvik
