#pragma once
// The integrity check of a model folder against a manifest's file list, and its inventory of the folder.
// Blocking: every byte of every listed file is hashed, so callers run it off the GUI thread.
#include "speech/ModelIntegrityManifest.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dorvik::ModelFolderCheck {

// Every regular file and symbolic link below `folder` (hidden ones included), keyed by its path relative to
// the folder: its size, or -1 for a symbolic link. Folders are not listed. Throws filesystem_error.
std::map<std::string, std::int64_t> inventory(const std::filesystem::path& folder);

// Throws the ModelIntegrityError of the first failing check, in manifest order: unsafe path, outside the
// folder (lexically or once links are resolved), missing, not a regular file, size, digest; then the first
// file (in sorted order) that is on disk but not listed. A read error is thrown as it is.
void verify(const std::filesystem::path& folder, const std::vector<ModelIntegrityManifest::FileEntry>& files);

// True when `file` is a regular file (not a link) of exactly `sizeBytes` whose SHA-256 is `sha256Hex`.
// Never throws.
bool fileMatches(const std::filesystem::path& file, std::int64_t sizeBytes, const std::string& sha256Hex) noexcept;

}  // namespace dorvik::ModelFolderCheck
