#pragma once
// The application's own folders: application support (user data) and caches.
#include <filesystem>

namespace dorvik::paths {

// ~/.local/share/Quivane Dorvik (created when missing).
std::filesystem::path applicationSupportDirectory();

// ~/.cache/Quivane Dorvik (created when missing). Throws std::filesystem::filesystem_error when the folder
// cannot be located or created; callers then fall back to the temporary folder.
std::filesystem::path cachesDirectory();

}  // namespace dorvik::paths
