#pragma once
// Checks for names and paths that come from documents before they are used to build file locations, and the
// snapping of manual rotations to quarter turns.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace dorvik {

// True when the identifier can serve as one file-name component: not empty, not "." or "..", and free of
// "/", "\" and NUL. No length limit here.
bool isSafeIdentifier(std::string_view id) noexcept;

// True when a stored relative path stays relative and clean: 1 to 1024 UTF-8 bytes, not starting with "/",
// no NUL or "\", and every "/"-separated part non-empty and neither "." nor "..".
bool isSafeRelativePath(std::string_view path) noexcept;

// True when `candidate` lies strictly inside `root` (the root itself is not inside). Both are compared as
// absolute paths with "." and ".." removed lexically; symbolic links are not resolved.
bool isPathInsideRoot(const std::filesystem::path& candidate, const std::filesystem::path& root);

// An absolute, lexically normalised path without a trailing "/" (the root stays "/"). Touches no file.
std::filesystem::path lexicallyStandardised(const std::filesystem::path& path);

// Any rotation in degrees to the nearest quarter turn: 0, 90, 180 or 270 (45 rounds up, 315 rounds down).
std::optional<int64_t> snapRotationDegrees(std::optional<int64_t> degrees) noexcept;

}  // namespace dorvik
