#pragma once
// What a verified model folder must hold: the hub repository and the revision its files are pinned to, the
// prefix of their remote paths inside that repository, and every file with its exact size and SHA-256.
#include <cstdint>
#include <string>
#include <vector>

namespace dorvik {

struct ModelIntegrityManifest {
    struct FileEntry {
        std::string relativePath;  // inside the verified folder, "/"-separated, no leading "/"
        std::int64_t sizeBytes = 0;
        std::string sha256Hex;  // 64 lower-case hex digits
        bool operator==(const FileEntry&) const = default;
    };

    std::string repo;      // owner/name on the model hub
    std::string revision;  // 40 lower-case hex digits
    // Put before a relative path to name the file in the repository: "" or a folder followed by "/".
    std::string remotePrefix;
    std::vector<FileEntry> files;  // in the order the store fetches them

    bool operator==(const ModelIntegrityManifest&) const = default;
};

}  // namespace dorvik
