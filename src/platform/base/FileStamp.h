#pragma once
// A short text that changes whenever a file does: for caches of what was read from it.
#include <filesystem>
#include <string>

namespace dorvik {

// The file's path, modification time (to the nanosecond), size and inode, so that a file rewritten in place or
// replaced by another counts as changed; empty when the file cannot be examined (it does not exist).
std::string fileStamp(const std::filesystem::path& path);

}  // namespace dorvik
