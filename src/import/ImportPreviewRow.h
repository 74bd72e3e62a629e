#pragma once
// One row of the import preview: a scanned video, the name it will get and what the user chose for it.
#include "import/ScannedVideo.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

// notImportable: the scan found the video but it cannot enter the project (ScannedVideo::notImportable says
// why); it is never included.
enum class CollisionStatus { ok, renamed, alreadyImported, notImportable };

struct ImportPreviewRow {
    std::string id;  // the scanned video's id
    ScannedVideo source;
    std::string proposedName;
    std::optional<std::string> proposedSidecarName;
    CollisionStatus status = CollisionStatus::ok;
    // An alreadyImported row whose footage (fingerprint) an earlier row of the same scan imports: that row's file.
    std::optional<std::filesystem::path> sameFootageAs;
    bool included = true;
    bool hasSpeech = false;
    bool autoTranscribeOnImport = false;  // only ever on while hasSpeech is

    friend bool operator==(const ImportPreviewRow&, const ImportPreviewRow&) = default;
};

// What the import run is doing: the file (1-based among the included rows) and its bytes.
struct ImportProgress {
    int index = 0;
    int total = 0;
    std::string currentFilename;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;

    friend bool operator==(const ImportProgress&, const ImportProgress&) = default;
};

}  // namespace dorvik
