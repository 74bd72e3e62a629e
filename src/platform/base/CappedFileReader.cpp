#include "platform/base/CappedFileReader.h"

#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dorvik {

std::string CappedFileReader::read(const std::filesystem::path& path, std::uint64_t limit) {
    const FileDescriptor fd = FileDescriptor::openRegularForReading(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw FileError(FileError::Kind::readFailed, path, lastError());
    if (static_cast<std::uint64_t>(st.st_size) > limit) throw FileError(FileError::Kind::tooLarge, path, {});

    const std::uint64_t cap = limit + 1;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit)) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= cap) break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, filled * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileError::Kind::readFailed, path, lastError());
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit) throw FileError(FileError::Kind::tooLarge, path, {});
    bytes.resize(filled);
    return bytes;
}

}  // namespace dorvik
