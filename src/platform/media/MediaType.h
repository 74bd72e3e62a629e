#pragma once
// What a file's name says about its content: the type database's answer by extension, and the camera and
// delivery containers it does not know as video.
#include <array>
#include <filesystem>
#include <string_view>

namespace dorvik::media_type {

// Containers that count as video even where the type database says otherwise (.ts is also a
// translation source, .mxf an application type).
inline constexpr std::array<std::string_view, 10> kVideoExtensions{"mp4", "m4v", "mov", "qt",   "mxf",
                                                                   "avi", "mkv", "mts", "m2ts", "ts"};

// True when the file's type by extension (the file is never opened) is video/* or audio/* or derives
// from one, or else its extension, lower-cased, is one of kVideoExtensions.
bool isVideoFile(const std::filesystem::path& file);

}  // namespace dorvik::media_type
