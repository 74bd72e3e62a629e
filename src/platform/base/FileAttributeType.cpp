/*
 * Reads an item's mode with lstat and maps its type bits to a FileAttributeType, so a dangling
 * link is still reported as a link.
 */
#include "platform/base/FileAttributeType.h"

#include <sys/stat.h>

namespace dorvik {

std::optional<FileAttributeType> fileTypeAtPath(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    switch (st.st_mode & S_IFMT) {
    case S_IFREG: return FileAttributeType::regular;
    case S_IFDIR: return FileAttributeType::directory;
    case S_IFLNK: return FileAttributeType::symbolicLink;
    case S_IFCHR: return FileAttributeType::characterSpecial;
    case S_IFBLK: return FileAttributeType::blockSpecial;
    case S_IFSOCK: return FileAttributeType::socket;
    case S_IFIFO: return FileAttributeType::namedPipe;
    // A type outside the seven above still gives a value; nullopt means that lstat failed.
    default: return FileAttributeType::unknown;
    }
}

}  // namespace dorvik
