#include "platform/base/NoReplaceRename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik {

namespace {

std::error_code renameAt(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
    // No such flag on this volume: a hard link also refuses an existing name.
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) return {errno, std::generic_category()};
    ::unlinkat(fromFolder, from, 0);
    return {};
}

}  // namespace

std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
    return renameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::error_code renameWithoutReplacing(int folder, const std::string& from, const std::string& to) noexcept {
    return renameAt(folder, from.c_str(), folder, to.c_str());
}

}  // namespace dorvik
