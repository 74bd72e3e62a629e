/*
 * Reduces a stat result to the numbers FileIdentity compares. The plain lookups may be answered
 * from cached attributes, while the Afresh ones force the question on an open descriptor; a failed
 * stat gives nullopt.
 */
#include "platform/base/FileIdentity.h"

#include "platform/base/DriveCalls.h"
#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace dorvik {
namespace {

// The nanoseconds let two in-place writes of equal length within one second differ, as far as the
// file system's timestamps resolve them.
FileIdentity fromStat(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> FileIdentity::ofPath(const std::filesystem::path& path) {
    struct stat st {};
    if (DriveCalls::examine(path.c_str(), &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int fd) {
    struct stat st {};
    if (DriveCalls::examineOpen(fd, &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> FileIdentity::ofDescriptorAfresh(int fd) {
    struct stat st {};
    if (DriveCalls::examineOpenAfresh(fd, &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> FileIdentity::ofPathAfresh(const std::filesystem::path& path) {
    try {
        // The forced stat takes a descriptor, so the file is opened just for it and closed on
        // return; a FIFO or folder throws here and ends as absent.
        const FileDescriptor fd = FileDescriptor::openRegularForReading(path);
        return ofDescriptorAfresh(fd.get());
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace dorvik
