#pragma once
// The type of a file system item as the item itself reports it: a final symbolic link is not followed.
#include <filesystem>
#include <optional>

namespace dorvik {

enum class FileAttributeType { regular, directory, symbolicLink, characterSpecial, blockSpecial, socket, namedPipe, unknown };

// Nothing when the item's attributes cannot be read (missing, no permission).
std::optional<FileAttributeType> fileTypeAtPath(const std::filesystem::path& path);

}  // namespace dorvik
