#include "platform/base/LockFile.h"

#include "platform/base/DriveCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// F_OFD_SETLK(W) on one byte; false when `wait` is off and another opening holds it. Throws FileError.
bool lockByte(int fd, off_t byte, bool wait, const fs::path& path) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (DriveCalls::lock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EINTR) continue;
        if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
        throw FileError(FileError::Kind::writeFailed, path, lastError());
    }
}

// Locks one byte, waiting: asking `waiting` between tries while it wants to be asked, then in the kernel.
void lockByteWaiting(int fd, off_t byte, const fs::path& path, const LockFile::Waiting& waiting) {
    std::chrono::milliseconds pause{1};
    while (waiting && !lockByte(fd, byte, false, path)) {
        if (!waiting()) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    lockByte(fd, byte, true, path);
}

}  // namespace

LockFile LockFile::exclusive(const fs::path& path, Region region, std::optional<mode_t> mode, const Waiting& waiting) {
    for (;;) {
        // Made here, the file is removed again when no lock can be taken on it: a file system without locks is not
        // left an empty lock file by every attempt.
        bool made = true;
        FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd && errno == EEXIST) {
            made = false;
            fd = FileDescriptor(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
            if (!fd && errno == ENOENT) continue;  // removed meanwhile
        }
        if (!fd) throw FileError(FileError::Kind::writeFailed, path, lastError());
        if (made && mode) DriveCalls::changeMode(fd.get(), *mode);
        struct stat facts {};
        if (::fstat(fd.get(), &facts) != 0) throw FileError(FileError::Kind::writeFailed, path, lastError());
        if (!S_ISREG(facts.st_mode))
            throw FileError(FileError::Kind::writeFailed, path, std::make_error_code(std::errc::invalid_argument));
        LockFile file(path, std::move(fd));
        try {
            lockByteWaiting(file.fd_.get(), region, path, waiting);
        } catch (const FileError&) {
            if (made && file.size() == 0) file.remove();
            throw;
        }
        // A holder removed the file while this opening waited: the name now leads elsewhere, or nowhere.
        if (file.stillAtPath()) return file;
    }
}

void LockFile::alsoLock(Region region, const Waiting& waiting) {
    lockByteWaiting(fd_.get(), region, path_, waiting);
}

bool LockFile::tryAlsoLock(Region region) { return lockByte(fd_.get(), region, false, path_); }

bool LockFile::stillAtPath() const {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_.get(), &open) != 0 || ::lstat(path_.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string LockFile::read(std::size_t cap) const {
    std::string content(cap + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t n = ::pread(fd_.get(), content.data() + filled, content.size() - filled, off_t(filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += std::size_t(n);
    }
    if (filled > cap) return {};
    content.resize(filled);
    return content;
}

void LockFile::write(std::string_view content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pwrite(fd_.get(), content.data() + done, content.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError(FileError::Kind::writeFailed, path_, lastError());
        done += std::size_t(n);
    }
    const std::uint64_t before = size();
    if (before <= content.size() || DriveCalls::truncate(fd_.get(), off_t(content.size())) == 0) return;
    const int refusal = errno;
    if (refusal != EPERM && refusal != ENOSYS && refusal != EOPNOTSUPP && refusal != EINVAL)
        throw FileError(FileError::Kind::writeFailed, path_, std::error_code(refusal, std::generic_category()));
    const std::string padding(before - content.size(), '\n');
    if (::pwrite(fd_.get(), padding.data(), padding.size(), off_t(content.size())) != ssize_t(padding.size()))
        throw FileError(FileError::Kind::writeFailed, path_, lastError());
}

std::uint64_t LockFile::size() const {
    struct stat facts {};
    return ::fstat(fd_.get(), &facts) == 0 ? std::uint64_t(facts.st_size) : 0;
}

std::optional<std::int64_t> LockFile::fileSystemNow() noexcept {
    struct stat facts {};
    if (::futimens(fd_.get(), nullptr) != 0 || ::fstat(fd_.get(), &facts) != 0) return std::nullopt;
    return static_cast<std::int64_t>(facts.st_mtim.tv_sec);
}

void LockFile::remove() {
    if (stillAtPath()) ::unlink(path_.c_str());
}

}  // namespace dorvik
