#pragma once
// An owned POSIX file descriptor, closed on every way out.
#include "platform/base/FileError.h"

#include <filesystem>
#include <system_error>

namespace dorvik {

// The error code of the last failed system call (errno).
std::error_code lastError();

// Writes every byte, retrying short and interrupted writes; false (errno set) on failure.
bool writeFully(int fd, const char* data, std::size_t size);

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Opens a regular file for reading. Anything else (FIFO, device, socket, folder) is refused before it is
    // opened, so that no device is touched and no FIFO blocks; the type is checked again on the open descriptor.
    // Throws FileError readFailed or notRegularFile.
    static FileDescriptor openRegularForReading(const std::filesystem::path& path);

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() noexcept;
    // Closes the descriptor; the result of close() is returned for writers that must see it, 0 when already closed.
    int reset() noexcept;

private:
    int fd_ = -1;
};

}  // namespace dorvik
