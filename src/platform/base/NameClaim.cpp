#include "platform/base/NameClaim.h"

#include "platform/base/DriveNames.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileError.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dorvik {

NameClaim::NameClaim(int folder, std::string name) noexcept : folder_(folder), name_(std::move(name)) {
    FileDescriptor file(::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        error_ = lastError();
        return;
    }
    struct stat facts {};
    if (::fstat(file.get(), &facts) == 0) {
        device_ = facts.st_dev;
        inode_ = facts.st_ino;
    }
    held_ = true;
    // Closed at once: the claim is held by its name, and a rename over a file still open is refused by some drives.
}

NameClaim::~NameClaim() { release(); }

bool NameClaim::stillOurs() const noexcept {
    struct stat facts {};
    return ::fstatat(folder_, name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(facts.st_mode) &&
           facts.st_size == 0 && facts.st_dev == device_ && facts.st_ino == inode_;
}

std::error_code NameClaim::placeOver(int fromFolder, const char* from) noexcept {
    if (!held_) return error_ ? error_ : std::make_error_code(std::errc::no_such_file_or_directory);
    if (!stillOurs()) {
        held_ = false;  // whatever holds the name now is not ours to replace or remove
        return std::make_error_code(std::errc::file_exists);
    }
    if (::renameat(fromFolder, from, folder_, name_.c_str()) != 0) {
        const std::error_code failure = lastError();
        release();
        return failure;
    }
    held_ = false;
    return {};
}

void NameClaim::release() noexcept {
    if (held_ && stillOurs()) ::unlinkat(folder_, name_.c_str(), 0);
    held_ = false;
}

FileError creationError(const std::filesystem::path& path, std::error_code code) {
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::string reason = drive_names::refusalReason(folder, path.filename().string(), code);
    if (reason.empty()) return FileError(FileError::Kind::writeFailed, path, code);
    return FileError(FileError::Kind::writeFailed, path, code, std::move(reason));
}

void tryName(const std::filesystem::path& path) { tryName(AT_FDCWD, path.string(), path); }

void tryName(int folder, const std::string& name, const std::filesystem::path& shown) {
    const NameClaim claim(folder, name);
    if (claim.error() && claim.error() != std::errc::file_exists) throw creationError(shown, claim.error());
}

}  // namespace dorvik
