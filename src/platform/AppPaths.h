#pragma once
// The application's own folders: application support (user data) and caches.
#include <filesystem>

namespace dorvik::paths {

// ~/.local/share/Quivane Dorvik (created when missing).
std::filesystem::path applicationSupportDirectory();

// ~/.cache/Quivane Dorvik (created when missing).
std::filesystem::path cachesDirectory();

}  // namespace dorvik::paths
