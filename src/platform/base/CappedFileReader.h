#pragma once
// Reads outside files whole, behind a byte cap, and only when they are regular files.
#include "platform/base/FileError.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvik {

class CappedFileReader {
public:
    // Reads the whole regular file at `path` when it holds at most `limit` bytes.
    // The size is checked before reading and never more than limit + 1 bytes are read, so a file that grows
    // while it is read is refused too. A FIFO, device, socket or folder is refused without reading from it.
    // Throws FileError: readFailed, notRegularFile or tooLarge.
    static std::string read(const std::filesystem::path& path, std::uint64_t limit);
};

}  // namespace dorvik
