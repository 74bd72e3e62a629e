/*
 * Both answers come from the file system afresh on each call, and its errors are turned into a
 * plain result rather than thrown.
 */
#include "store/ProjectPlace.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik::project_place {
namespace fs = std::filesystem;

fs::path resolvedFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec)) || ec) return file;
    fs::path real = fs::canonical(file, ec);
    return ec ? file : real;
}

bool refusesWrites(const fs::path& folder) {
    // A bare file name has an empty parent, which means the current folder; neither call below
    // accepts an empty path.
    const fs::path place = folder.empty() ? fs::path(".") : folder;
    struct statvfs facts {};
    if (::statvfs(place.c_str(), &facts) == 0 && (facts.f_flag & ST_RDONLY)) return true;
    // A missing folder fails with ENOENT, which is not listed here, so it does not count as
    // refusing.
    return ::access(place.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

}  // namespace dorvik::project_place
