#pragma once
// Manifests made from bytes at test time, and the store's places under one temporary folder.
#include "model/ContentHasher.h"
#include "speech/ModelIntegrityManifests.h"
#include "speech/VerifiedModelStore.h"
#include "support/TempFiles.h"

#include <QString>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::test {

inline const std::string kRevision = "0123456789abcdef0123456789abcdef01234567";

inline ModelIntegrityManifest::FileEntry entryFor(const std::string& path, const std::string& bytes) {
    return {path, std::int64_t(bytes.size()), ContentHasher::hex(ContentHasher::sha256(bytes))};
}

// A manifest of the given files (path, contents) in the given order.
inline ModelIntegrityManifest manifestOf(const std::string& repo, const std::string& prefix,
                                         const std::vector<std::pair<std::string, std::string>>& files) {
    ModelIntegrityManifest manifest{repo, kRevision, prefix, {}};
    for (const auto& [path, bytes] : files) manifest.files.push_back(entryFor(path, bytes));
    return manifest;
}

// Writes the files of a manifest into a folder.
inline void writeFiles(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, bytes] : files) writeFile(folder / path, bytes);
}

// The hub path of one file of a manifest.
inline QString hubPath(const ModelIntegrityManifest& manifest, const std::string& relative) {
    return QString::fromStdString("/" + manifest.repo + "/resolve/" + manifest.revision + "/" + manifest.remotePrefix + relative);
}

inline VerifiedModelStore::Places placesIn(const TempDir& dir) {
    std::filesystem::create_directories(dir / "tmp");
    return {dir / "data", dir / "data" / "models", dir / "tmp"};
}

inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dorvik::test
