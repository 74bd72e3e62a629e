/*
 * Compares a folder's contents with a manifest. verify takes an inventory, strikes off each
 * manifest entry as it is checked, and reports the first of whatever is left as unexpected. Sizes
 * are compared before hashing, so a wrong size is found without reading the file. fileMatches
 * checks one file alone and turns failures into false, whereas the other two throw.
 */
#include "speech/ModelFolderCheck.h"

#include "model/ContentHasher.h"
#include "model/FileNameSafety.h"
#include "speech/ModelIntegrityError.h"

#include <algorithm>

namespace dorvik::ModelFolderCheck {
namespace fs = std::filesystem;

std::map<std::string, std::int64_t> inventory(const fs::path& folder) {
    std::map<std::string, std::int64_t> found;
    std::string prefix = folder.lexically_normal().string();
    // The closing slash is cut off together with the prefix: below "/m/", the file "/m/a/b" is
    // stored as "a/b".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    // Links to folders are listed, not followed.
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::file_status status = it->symlink_status();
        if (!fs::is_symlink(status) && !fs::is_regular_file(status)) continue;
        const std::string path = it->path().lexically_normal().string();
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        // No real size is negative, so -1 can mark a link; verify tests for it before comparing
        // sizes.
        found[path.substr(prefix.size())] = fs::is_symlink(status) ? -1 : std::int64_t(it->file_size());
    }
    return found;
}

void verify(const fs::path& folder, const std::vector<ModelIntegrityManifest::FileEntry>& files) {
    using Kind = ModelIntegrityError::Kind;
    // A folder reached through a link (a linked data folder) checks like the real one.
    const fs::path root = fs::weakly_canonical(folder);
    auto onDisk = inventory(root);
    for (const auto& entry : files) {
        const std::string& relative = entry.relativePath;
        if (!isSafeRelativePath(relative)) throw ModelIntegrityError(Kind::pathEscapesRoot, relative);
        const fs::path target = root / relative;
        // Tested first as written and then with links resolved, so a path that leads outside
        // through a link fails too.
        if (!isPathInsideRoot(target, root)) throw ModelIntegrityError(Kind::pathEscapesRoot, relative);
        const fs::path resolved = fs::weakly_canonical(target);
        if (!isPathInsideRoot(resolved, root)) throw ModelIntegrityError(Kind::pathEscapesRoot, relative);
        const auto listed = onDisk.find(relative);
        // A file reached through a linked folder is not in the inventory although it exists, and
        // an entry repeated in the manifest has already been struck off; both end as
        // notARegularFile. A folder, or nothing at all, counts as missingFile.
        if (listed == onDisk.end()) {
            std::error_code ec;
            const fs::file_status status = fs::status(resolved, ec);
            if (!fs::exists(status) || fs::is_directory(status)) throw ModelIntegrityError(Kind::missingFile, relative);
            throw ModelIntegrityError(Kind::notARegularFile, relative);
        }
        const std::int64_t size = listed->second;
        onDisk.erase(listed);
        if (size < 0) throw ModelIntegrityError(Kind::notARegularFile, relative);
        if (size != entry.sizeBytes) throw ModelIntegrityError::sizeMismatch(relative, entry.sizeBytes, size);
        if (ContentHasher::sha256Hex(resolved) != entry.sha256Hex) throw ModelIntegrityError(Kind::hashMismatch, relative);
    }
    // The map is ordered: its first key is the first extra file in sorted order.
    if (!onDisk.empty()) throw ModelIntegrityError(Kind::unexpectedFile, onDisk.begin()->first);
}

bool fileMatches(const fs::path& file, std::int64_t sizeBytes, const std::string& sha256Hex) noexcept {
    try {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(file, ec);
        // symlink_status does not follow links, so a link to a matching file gives false.
        if (ec || !fs::is_regular_file(status)) return false;
        const auto size = fs::file_size(file, ec);
        if (ec || std::int64_t(size) != sizeBytes) return false;
        return ContentHasher::sha256Hex(file) == sha256Hex;
    } catch (...) {
        return false;
    }
}

}  // namespace dorvik::ModelFolderCheck
