#include "platform/base/FileSetAside.h"

#include "platform/base/FileDescriptor.h"
#include "platform/base/FileError.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dorvik {

std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string_view suffix) {
    const std::string base = path.string() + std::string(suffix);
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // Neither call replaces an existing name.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno == EINVAL && ::link(path.c_str(), candidate.c_str()) == 0) {  // no RENAME_NOREPLACE on this volume
            ::unlink(path.c_str());
            return candidate;
        }
        if (errno == ENOENT) return std::nullopt;
        if (errno != EEXIST) throw FileError(FileError::Kind::writeFailed, path, lastError());
    }
    throw FileError(FileError::Kind::writeFailed, path, std::make_error_code(std::errc::file_exists));
}

}  // namespace dorvik
