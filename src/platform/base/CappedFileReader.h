#pragma once
// Reads outside files whole, behind a byte cap, and only when they are regular files.
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileError.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/LargeBlockMemory.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class CappedFileReader {
public:
    // Reads the whole regular file at `path` when it holds at most `limit` bytes.
    // The size is checked before reading and never more than limit + 1 bytes are read, so a file that grows
    // while it is read is refused too. A FIFO, device, socket or folder is refused without reading from it.
    // Throws FileError: readFailed, notRegularFile or tooLarge.
    static std::string read(const std::filesystem::path& path, std::uint64_t limit);
    // As above; `identity` becomes the identity of the file read when it stayed the same while it was read,
    // absent otherwise.
    static std::string read(const std::filesystem::path& path, std::uint64_t limit,
                            std::optional<FileIdentity>& identity);

    // Bytes in a buffer that is never zero-filled first: for large files that are parsed once and dropped.
    struct Buffer {
        LargeCharBuffer data;
        std::size_t size = 0;
        std::string_view view() const { return {data.get(), size}; }
    };
    // As above, into a Buffer.
    static Buffer readBuffer(const std::filesystem::path& path, std::uint64_t limit,
                             std::optional<FileIdentity>& identity);
    // As above, from the start of the regular file open on `fd` (opened by FileDescriptor::openRegularForReading),
    // which `path` names in errors.
    static Buffer readBuffer(const FileDescriptor& fd, const std::filesystem::path& path, std::uint64_t limit,
                             std::optional<FileIdentity>& identity);
};

}  // namespace dorvik
