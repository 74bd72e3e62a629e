/*
 * Moves, closes and opens owned descriptors, with -1 standing for none, and writes whole buffers
 * to raw ones. Failed calls report through errno, so lastError has to run before another call can
 * overwrite it.
 */
#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dorvik {

std::error_code lastError() { return {errno, std::generic_category()}; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() noexcept { return std::exchange(fd_, -1); }

int FileDescriptor::reset() noexcept {
    if (fd_ < 0) return 0;
    // fd_ becomes -1 before close runs, so the destructor does not close again after a failure:
    // Linux frees the number even then, and another file may already have it.
    return ::close(std::exchange(fd_, -1));
}

FileDescriptor FileDescriptor::openRegularForReading(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw FileError(FileError::Kind::readFailed, path, lastError());
    if (!S_ISREG(st.st_mode)) throw FileError(FileError::Kind::notRegularFile, path, {});
    // Non-blocking so that a FIFO swapped in after the check above still cannot hang the open.
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) throw FileError(FileError::Kind::readFailed, path, lastError());
    FileDescriptor fd(raw);
    if (::fstat(fd.get(), &st) != 0) throw FileError(FileError::Kind::readFailed, path, lastError());
    // The path may have changed hands since the stat, so the open descriptor's own type decides;
    // fd closes it when this throws.
    if (!S_ISREG(st.st_mode)) throw FileError(FileError::Kind::notRegularFile, path, {});
    return fd;
}

bool writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // After a short write the rest follows: of 10 bytes with 4 taken, the next round writes 6
        // from data + 4.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace dorvik
