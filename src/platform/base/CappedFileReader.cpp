#include "platform/base/CappedFileReader.h"

#include "platform/base/DriveCalls.h"
#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dorvik {
namespace {

// Reads the whole file open on `fd` (named `path` in errors) into storage that `grow(size, filled)` resizes to `size`
// bytes, keeping the first `filled`, and returns the count of bytes read. Its size and identity are asked of the file
// system itself: a FUSE view or a network client that cached the size of the file it saw before would otherwise cut
// the reads of a longer file replacing it at that size.
template <class Grow>
std::size_t readWhole(int fd, const std::filesystem::path& path, std::uint64_t limit,
                      std::optional<FileIdentity>& identity, Grow grow) {
    identity.reset();
    struct stat st {};
    if (DriveCalls::examineOpenAfresh(fd, &st) != 0) throw FileError(FileError::Kind::readFailed, path, lastError());
    if (static_cast<std::uint64_t>(st.st_size) > limit) throw FileError(FileError::Kind::tooLarge, path, {});

    const std::uint64_t cap = limit + 1;
    std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit)) + 1;
    char* data = grow(size, 0);
    std::size_t filled = 0;
    for (;;) {
        if (filled == size) {
            if (filled >= cap) break;
            size = static_cast<std::size_t>(std::min<std::uint64_t>(cap, filled * 2 + 4096));
            data = grow(size, filled);
        }
        const ssize_t n = ::read(fd, data + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileError::Kind::readFailed, path, lastError());
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit) throw FileError(FileError::Kind::tooLarge, path, {});
    // A write while reading moves the modification time or the size: then the bytes have no one identity.
    const auto after = FileIdentity::ofDescriptorAfresh(fd);
    if (after && after->size == filled && after->modifiedSeconds == st.st_mtim.tv_sec &&
        after->modifiedNanoseconds == st.st_mtim.tv_nsec)
        identity = after;
    return filled;
}

}  // namespace

std::string CappedFileReader::read(const std::filesystem::path& path, std::uint64_t limit) {
    std::optional<FileIdentity> identity;
    return read(path, limit, identity);
}

std::string CappedFileReader::read(const std::filesystem::path& path, std::uint64_t limit,
                                   std::optional<FileIdentity>& identity) {
    std::string bytes;
    const FileDescriptor fd = FileDescriptor::openRegularForReading(path);
    bytes.resize(readWhole(fd.get(), path, limit, identity, [&](std::size_t size, std::size_t) {
        bytes.resize(size);
        return bytes.data();
    }));
    return bytes;
}

CappedFileReader::Buffer CappedFileReader::readBuffer(const std::filesystem::path& path, std::uint64_t limit,
                                                      std::optional<FileIdentity>& identity) {
    const FileDescriptor fd = FileDescriptor::openRegularForReading(path);
    return readBuffer(fd, path, limit, identity);
}

CappedFileReader::Buffer CappedFileReader::readBuffer(const FileDescriptor& fd, const std::filesystem::path& path,
                                                      std::uint64_t limit, std::optional<FileIdentity>& identity) {
    Buffer buffer;
    buffer.size = readWhole(fd.get(), path, limit, identity, [&](std::size_t size, std::size_t filled) {
        // Not zero-filled: every byte used is read into it.
        LargeCharBuffer grown(static_cast<char*>(LargeBlockMemory::allocate(size)));
        if (filled > 0) std::memcpy(grown.get(), buffer.data.get(), filled);
        buffer.data = std::move(grown);
        return buffer.data.get();
    });
    return buffer;
}

}  // namespace dorvik
