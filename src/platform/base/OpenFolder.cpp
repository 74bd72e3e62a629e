/*
 * Opens folders as descriptors and then works on the names inside them through those descriptors.
 * Refusing links on the way down has one implementation, walk, which below() and both NoLinks
 * descriptor calls share; links are followed when a folder is opened by its path and again when
 * reachable() compares that path with the open folder. The low-level calls report through errno,
 * and the functions that build an OpenFolder turn it into a FileError. The drive's file size limit
 * is read once at opening and handed down to the folders below.
 */
#include "platform/base/OpenFolder.h"

#include "platform/base/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW guards only the last part of a path. A link in the middle of a longer path would
// still be followed, which is why walk hands openat a single name at a time.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Where the link `name` in the open folder leads, as it reads; empty when it is no link.
std::optional<std::string> linkTarget(int folder, const std::string& name) {
    struct stat facts {};
    if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(facts.st_mode))
        return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    // readlinkat writes no terminating zero and cuts a target longer than the buffer, so the
    // returned length alone tells where the text ends. A link that cannot be read gives an empty
    // string, which the caller still takes as a link.
    target.resize(length > 0 ? std::size_t(length) : 0);
    return target;
}

// The walk below `anchor`, one plain name at a time, never through a link.
FileDescriptor walk(int anchor, const fs::path& relative, bool makeMissing) noexcept {
    if (relative.is_absolute()) {
        errno = EINVAL;
        return {};
    }
    // The walk starts from a duplicate, so the descriptors it closes on its way are its own and
    // the caller's anchor stays open. For an empty relative path this duplicate is the result.
    FileDescriptor current(::fcntl(anchor, F_DUPFD_CLOEXEC, 0));
    for (const fs::path& part : relative) {
        if (!current) return {};
        const std::string name = part.string();
        if (name.empty()) continue;  // the end of a path written with a trailing "/"
        if (!OpenFolder::isPlainName(name)) {
            errno = EINVAL;
            return {};
        }
        // For "a/b" the first round opens a from the anchor and the second opens b from a. A part
        // that was missing is opened again with the same flags after mkdirat, so a link that took
        // the name in between is refused too.
        int next = ::openat(current.get(), name.c_str(), kFolderFlags);
        // A folder made meanwhile by someone else is as good as one made here.
        if (next < 0 && errno == ENOENT && makeMissing &&
            (::mkdirat(current.get(), name.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(current.get(), name.c_str(), kFolderFlags);
        current = FileDescriptor(next);
    }
    return current;
}

}  // namespace

OpenFolder::OpenFolder(FileDescriptor fd, fs::path path, std::optional<FileSizeLimit> limit)
    : fd_(std::make_shared<const FileDescriptor>(std::move(fd))), path_(std::move(path)), limit_(std::move(limit)) {}

OpenFolder OpenFolder::openFollowingLinks(const fs::path& path) {
    FileDescriptor fd = descriptorFollowingLinks(path);
    if (!fd) throw FileError(FileError::Kind::writeFailed, path, lastError());
    // Read while fd is still owned here, since the return moves it away.
    std::optional<FileSizeLimit> limit = drive_limits::fileSizeLimitOf(fd.get());
    return OpenFolder(std::move(fd), path, std::move(limit));
}

OpenFolder OpenFolder::makeFollowingLinks(const fs::path& path) {
    std::error_code error;
    // A folder that already exists is no error to create_directories, so a later run into the same
    // folder passes.
    fs::create_directories(path, error);
    if (error) throw FileError(FileError::Kind::writeFailed, path, error);
    return openFollowingLinks(path);
}

OpenFolder OpenFolder::openBelowNoLinks(const std::string& name) const { return below(name, false); }

OpenFolder OpenFolder::makeBelowNoLinks(const std::string& name) const { return below(name, true); }

OpenFolder OpenFolder::below(const std::string& name, bool make) const {
    const fs::path named = path_ / name;
    if (!fd_) throw FileError(FileError::Kind::writeFailed, named, std::make_error_code(std::errc::bad_file_descriptor));
    // walk alone would accept "a/b" as two parts, so the rule of one name is enforced here.
    if (!isPlainName(name)) throw FileError(FileError::Kind::writeFailed, named, std::make_error_code(std::errc::invalid_argument));
    FileDescriptor opened = make ? makeDescriptorBelowNoLinks(fd(), name) : descriptorBelowNoLinks(fd(), name);
    if (!opened) {
        // Saved first, because the system calls in linkTarget can overwrite errno.
        const std::error_code error = lastError();
        if (const auto target = linkTarget(fd(), name))
            throw FileError(FileError::Kind::writeFailed, named, error, "it is a link to " + *target);
        throw FileError(FileError::Kind::writeFailed, named, error);
    }
    // The child takes over this folder's limit without asking the drive again, so one set with
    // setFileSizeLimit holds below it too.
    return OpenFolder(std::move(opened), named, limit_);
}

FileDescriptor OpenFolder::duplicate() const noexcept {
    return fd_ ? FileDescriptor(::fcntl(fd(), F_DUPFD_CLOEXEC, 0)) : FileDescriptor();
}

std::vector<std::string> OpenFolder::names() const { return fd_ ? names(fd()) : std::vector<std::string>{}; }

void OpenFolder::sync() const noexcept {
    if (fd_) ::fsync(fd());
}

fs::path OpenFolder::throughDescriptor() const { return fs::path("/proc/self/fd") / std::to_string(fd()); }

bool OpenFolder::reachable() const noexcept {
    struct stat opened {};
    struct stat named {};
    // A removed folder stays open through its descriptor but has no links left, so its link count
    // is 0.
    if (!fd_ || ::fstat(fd(), &opened) != 0 || opened.st_nlink == 0) return false;
    // stat follows links as the opening did, so a path that leads through a link still matches.
    // Both device and inode are compared, since inode numbers repeat between file systems.
    return ::stat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::string OpenFolder::unreachableReason() const {
    return unreachableReason(path_);
}

std::string OpenFolder::unreachableReason(const fs::path& folder) {
    return "the destination folder \u201C" + folder.string() + "\u201D is no longer reachable";
}

std::string OpenFolder::whyWriteFailed(int file, std::optional<std::error_code> code) const {
    // The folder is checked first, because one that has gone away explains the failure whatever
    // the code says.
    if (!reachable()) return unreachableReason();
    return drive_limits::driveReason(fd(), file, code, limit_);
}

bool OpenFolder::isPlainName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

FileDescriptor OpenFolder::descriptorFollowingLinks(const fs::path& folder) noexcept {
    // An empty path means the current directory here; open itself fails on an empty string.
    return FileDescriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor OpenFolder::descriptorBelowNoLinks(int anchor, const fs::path& relative) noexcept {
    return walk(anchor, relative, false);
}

FileDescriptor OpenFolder::makeDescriptorBelowNoLinks(int anchor, const fs::path& relative) noexcept {
    return walk(anchor, relative, true);
}

std::vector<std::string> OpenFolder::names(int folder) {
    std::vector<std::string> found;
    // An opening of its own: a copy of the descriptor would share its read offset with every other listing of it.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return found;
    // On success dir owns listing and closedir closes it. After a failure the descriptor is still
    // this function's to close.
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") found.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool OpenFolder::holds(int folder, const std::string& name) noexcept {
    struct stat facts {};
    // The name is checked first, so one such as "../x" never reaches the system call.
    return isPlainName(name) && ::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OpenFolder::removeFile(int folder, const std::string& name) noexcept {
    return isPlainName(name) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::error_code OpenFolder::replaceFile(int folder, const std::string& name, std::string_view bytes) noexcept {
    if (!isPlainName(name)) return std::make_error_code(std::errc::invalid_argument);
    std::string temporary;
    try {
        // This function is noexcept, so an exception leaving the name's construction would end the
        // program; it becomes an error code instead.
        temporary = temporary_name::forNewFile();
    } catch (...) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    // The temporary file lies in the same folder as its target, so the rename can swap the name in
    // one step. O_EXCL makes the open fail when the temporary name is already taken.
    FileDescriptor file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return lastError();
    std::error_code failure;
    // The bytes are synced before the rename; otherwise a crash could leave the name on a file
    // whose content never reached the drive.
    if (!writeFully(file.get(), bytes.data(), bytes.size()) || ::fsync(file.get()) != 0) failure = lastError();
    // Closing can report a late write error, so its result counts, but an earlier failure is kept
    // as the cause.
    if (file.reset() != 0 && !failure) failure = lastError();
    if (!failure && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) failure = lastError();
    if (failure) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return failure;
    }
    ::fsync(folder);  // the new name is durable; a failure here loses nothing that is not also lost on a crash
    return {};
}

}  // namespace dorvik
