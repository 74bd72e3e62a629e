#include "platform/base/OpenFolder.h"

#include "platform/base/FolderBelow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Where the link `name` in the open folder leads, as it reads; empty when it is no link.
std::optional<std::string> linkTarget(int folder, const std::string& name) {
    struct stat facts {};
    if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(facts.st_mode))
        return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    target.resize(length > 0 ? std::size_t(length) : 0);
    return target;
}

}  // namespace

OpenFolder::OpenFolder(FileDescriptor fd, fs::path path, std::optional<FileSizeLimit> limit)
    : fd_(std::make_shared<const FileDescriptor>(std::move(fd))), path_(std::move(path)), limit_(std::move(limit)) {}

OpenFolder OpenFolder::open(const fs::path& path) {
    FileDescriptor fd = folder_below::openFolder(path);
    if (!fd) throw FileError(FileError::Kind::writeFailed, path, lastError());
    std::optional<FileSizeLimit> limit = drive_limits::fileSizeLimitOf(fd.get());
    return OpenFolder(std::move(fd), path, std::move(limit));
}

OpenFolder OpenFolder::make(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) throw FileError(FileError::Kind::writeFailed, path, error);
    return open(path);
}

OpenFolder OpenFolder::below(const std::string& name, bool make) const {
    const fs::path named = path_ / name;
    if (!fd_) throw FileError(FileError::Kind::writeFailed, named, std::make_error_code(std::errc::bad_file_descriptor));
    if (!isPlainName(name)) throw FileError(FileError::Kind::writeFailed, named, std::make_error_code(std::errc::invalid_argument));
    FileDescriptor opened = make ? folder_below::make(fd(), name) : folder_below::open(fd(), name);
    if (!opened) {
        const std::error_code error = lastError();
        if (const auto target = linkTarget(fd(), name))
            throw FileError(FileError::Kind::writeFailed, named, error, "it is a link to " + *target);
        throw FileError(FileError::Kind::writeFailed, named, error);
    }
    return OpenFolder(std::move(opened), named, limit_);
}

FileDescriptor OpenFolder::duplicate() const noexcept {
    return fd_ ? FileDescriptor(::fcntl(fd(), F_DUPFD_CLOEXEC, 0)) : FileDescriptor();
}

void OpenFolder::sync() const noexcept {
    if (fd_) ::fsync(fd());
}

fs::path OpenFolder::throughDescriptor() const { return fs::path("/proc/self/fd") / std::to_string(fd()); }

bool OpenFolder::reachable() const noexcept {
    struct stat opened {};
    struct stat named {};
    if (!fd_ || ::fstat(fd(), &opened) != 0 || opened.st_nlink == 0) return false;
    return ::stat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::string OpenFolder::unreachableReason() const {
    return "the destination folder \u201C" + path_.string() + "\u201D is no longer reachable";
}

std::string OpenFolder::whyWriteFailed(int file, std::optional<std::error_code> code) const {
    if (!reachable()) return unreachableReason();
    return drive_limits::driveReason(fd(), file, code, limit_);
}

}  // namespace dorvik
