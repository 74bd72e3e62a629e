#include "platform/base/NoReplaceRename.h"

#include "platform/base/DriveCalls.h"
#include "platform/base/NameClaim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik {

namespace {

std::error_code renameAt(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (DriveCalls::renameNoReplace(fromFolder, from, toFolder, to) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return {errno, std::generic_category()};
    // No such flag on this volume (FUSE mounts, network shares): a hard link also refuses an existing name.
    if (DriveCalls::hardLink(fromFolder, from, toFolder, to) == 0) {
        ::unlinkat(fromFolder, from, 0);
        return {};
    }
    if (errno == EEXIST) return {errno, std::generic_category()};
    // Nor links (FAT, exFAT, many shares): take the name with an empty file of our own, then rename over that.
    NameClaim claim(toFolder, to);
    if (claim.error()) return claim.error();
    return claim.placeOver(fromFolder, from);
}

}  // namespace

std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
    return renameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::error_code renameWithoutReplacing(int folder, const std::string& from, const std::string& to) noexcept {
    return renameAt(folder, from.c_str(), folder, to.c_str());
}

}  // namespace dorvik
