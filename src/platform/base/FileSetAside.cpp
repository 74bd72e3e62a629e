/*
 * Renames a file to the first free name built from its path and a suffix, letting the rename's own
 * file_exists answer send it to the next candidate.
 */
#include "platform/base/FileSetAside.h"

#include "platform/base/FileError.h"
#include "platform/base/NoReplaceRename.h"

#include <string>

namespace dorvik {

std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string_view suffix) {
    const std::string base = path.string() + std::string(suffix);
    for (int n = 1; n <= 1000; ++n) {
        // With path a.txt and suffix .bad the tries are a.txt.bad, a.txt.bad-2 and so on to
        // a.txt.bad-1000.
        const std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        const std::error_code error = renameWithoutReplacing(path, candidate);
        if (!error) return candidate;
        if (error == std::errc::no_such_file_or_directory) return std::nullopt;
        if (error != std::errc::file_exists) throw FileError(FileError::Kind::writeFailed, path, error);
    }
    throw FileError(FileError::Kind::writeFailed, path, std::make_error_code(std::errc::file_exists));
}

}  // namespace dorvik
