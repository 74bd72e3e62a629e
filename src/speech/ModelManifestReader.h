#pragma once
// Reads the manifest data (the text scripts/generate-model-manifests.py writes) into a manifest table, and
// refuses anything that could not be a pinned manifest: a repository that is not owner/name, a revision that
// is not 40 lower-case hex digits, an unsafe path or remote prefix, a negative size, a digest that is not 64
// lower-case hex digits, an unknown kind, or the same key twice.
//
//   {"manifests": [{"kind": "speechModel" | "tokenizer" | "speakerModel", "key": "...", "repo": "owner/name",
//                   "revision": "<40 hex>", "remotePrefix": "" | "folder/",
//                   "files": [{"path": "...", "size": 123, "sha256": "<64 hex>"}]}]}
#include "speech/ModelIntegrityManifests.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvik {

class ModelManifestReader {
public:
    class ReadError : public std::runtime_error {
    public:
        explicit ReadError(const std::string& what) : std::runtime_error("Invalid model manifest data: " + what) {}
    };

    static constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxDepth = 8;

    // Throws ReadError (or the JSON reader's JsonDecodeError for malformed text).
    static ModelIntegrityManifests read(std::string_view text);

    static bool isRevision(std::string_view text);
    static bool isSha256Hex(std::string_view text);
    static bool isRepositoryId(std::string_view text);
};

}  // namespace dorvik
