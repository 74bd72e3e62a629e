/*
 * Turns a file path inside a cache into an open folder descriptor plus a plain file name, then
 * writes, removes or tests the file through that descriptor. The file operations share relativeOf,
 * which rejects paths outside the cache, and openFolder, which walks down from the cache's parent.
 * The links function reports the links that such a walk would refuse.
 */
#include "model/CacheFiles.h"

#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"
#include "platform/base/FileError.h"
#include "platform/base/OpenFolder.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

namespace dorvik::cache_files {

namespace fs = std::filesystem;

namespace {

// `file` relative to `cache`; none when it does not lie strictly inside.
std::optional<fs::path> relativeOf(const fs::path& cache, const fs::path& file) {
    if (!isPathInsideRoot(file, cache)) return std::nullopt;
    // Both sides are standardised so that they compare part by part: cache /p/c and file
    // /p/c/x/../a/b.jpg give a/b.jpg.
    return lexicallyStandardised(file).lexically_relative(lexicallyStandardised(cache));
}

// The characters go through unsigned char because toupper is undefined for negative values, which
// bytes of non-ASCII names can be.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

FileDescriptor openFolder(const fs::path& cache, const fs::path& relative, bool make) {
    const fs::path folder = lexicallyStandardised(cache);
    // A bare name or a filesystem root has no separate parent to open the cache from.
    if (!folder.has_parent_path() || folder == folder.root_path()) return {};
    // Links are followed down to the parent only; from the cache's own name onwards they are
    // refused.
    const FileDescriptor holder = OpenFolder::descriptorFollowingLinks(folder.parent_path());
    if (!holder) return {};
    // Appending an empty path would leave a trailing separator, so the cache folder itself is
    // named without it.
    const fs::path below = relative.empty() ? folder.filename() : folder.filename() / relative;
    return make ? OpenFolder::makeDescriptorBelowNoLinks(holder.get(), below)
                : OpenFolder::descriptorBelowNoLinks(holder.get(), below);
}

FileDescriptor openFolderOf(const fs::path& cache, const fs::path& file, bool make) {
    const std::optional<fs::path> relative = relativeOf(cache, file);
    if (!relative) return {};
    // For a file directly in the cache the parent path is empty, which opens the cache folder
    // itself.
    return openFolder(cache, relative->parent_path(), make);
}

void replace(const fs::path& cache, const fs::path& file, std::string_view bytes) {
    const std::optional<fs::path> relative = relativeOf(cache, file);
    if (!relative)
        throw FileError(FileError::Kind::writeFailed, file, std::make_error_code(std::errc::invalid_argument));
    const FileDescriptor folder = openFolder(cache, relative->parent_path(), true);
    if (!folder) throw FileError(FileError::Kind::writeFailed, file, lastError());
    if (const std::error_code failed = OpenFolder::replaceFile(folder.get(), relative->filename().string(), bytes))
        throw FileError(FileError::Kind::writeFailed, file, failed);
}

// Nothing is reported on failure: exceptions end here and the result of removeFile is dropped.
// Folders are opened without making them, so removing an absent file leaves no new folders behind.
void remove(const fs::path& cache, const fs::path& file) noexcept {
    try {
        const std::optional<fs::path> relative = relativeOf(cache, file);
        if (!relative) return;
        const FileDescriptor folder = openFolder(cache, relative->parent_path(), false);
        if (folder) OpenFolder::removeFile(folder.get(), relative->filename().string());
    } catch (...) {
    }
}

bool exists(const fs::path& cache, const fs::path& file) noexcept {
    try {
        const std::optional<fs::path> relative = relativeOf(cache, file);
        if (!relative) return false;
        const FileDescriptor folder = openFolder(cache, relative->parent_path(), false);
        return folder && OpenFolder::holds(folder.get(), relative->filename().string());
    } catch (...) {
        // An error also reads as absent, so false does not prove that the name is free.
        return false;
    }
}

std::vector<folder_below::Link> links(const fs::path& cache, const std::vector<std::string>& clipIds) {
    const fs::path root = lexicallyStandardised(cache);
    // Checked first, because openFolder would refuse a linked cache folder and the listing below
    // would come back empty.
    if (auto link = folder_below::firstLink(root.parent_path(), root.filename())) {
        link->at = root.filename();
        return {*link};
    }
    std::vector<folder_below::Link> found;
    const FileDescriptor folder = openFolder(root, {}, false);
    if (!folder) return found;

    std::unordered_set<std::string> kinds;
    for (const project_cache::KindLayout& layout : project_cache::kKinds)
        if (!layout.folder.empty()) kinds.emplace(layout.folder);
    std::unordered_set<std::string> clipFolders;
    for (const std::string& id : clipIds)
        if (isSafeIdentifier(id)) clipFolders.insert(upper(id));

    std::vector<std::string> names = OpenFolder::names(folder.get());
    // Kind folders must match exactly, clip folders in upper case: id ab-1 keeps a folder AB-1.
    // The listed spelling is kept for building the path.
    std::erase_if(names,
                  [&](const std::string& name) { return !kinds.count(name) && !clipFolders.count(upper(name)); });
    for (const std::string& name : names) {
        // A name that matches both a kind and a clip is treated as a kind.
        const bool clipFolder = !kinds.count(name);
        const fs::path below = clipFolder ? project_cache::filmstripFolder(name) : fs::path(name);
        if (auto link = folder_below::firstLink(root, below)) {
            link->at = link->at.lexically_relative(root);
            found.push_back(std::move(*link));
        }
    }
    return found;
}

}  // namespace dorvik::cache_files
