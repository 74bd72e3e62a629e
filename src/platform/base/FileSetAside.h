#pragma once
// Keeps a file that the application cannot use (an undecodable list of its own) instead of overwriting it.
#include <filesystem>
#include <optional>
#include <string_view>

namespace dorvik {

// Moves `path` aside, beside itself, as "<name><suffix>" (then "<name><suffix>-2", "-3", … when those are
// taken), never replacing anything. Returns the new path, or nothing when `path` no longer exists: a file that
// has gone has nothing to keep. Throws FileError writeFailed.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string_view suffix);

}  // namespace dorvik
