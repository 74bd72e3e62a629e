#pragma once
// The plain thumbnail of a new subclip: the source frame at its in point, written once into
// "<cache>/subclip-thumbs/<subclip id>.jpg" (the graded and rotated variants are made from that file
// elsewhere). A file already there is kept as it is, and a new range does not make a new one.
#include "model/Project.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>

namespace dorvik::SubclipThumbnails {

inline constexpr int kMaxWidth = 320;
inline constexpr int kMaxHeight = 180;
inline constexpr double kJPEGQuality = 0.7;
// Longest id, in bytes of UTF-8, that names a thumbnail file.
inline constexpr std::size_t kMaxIdBytes = 128;

// "<cacheFolder>/subclip-thumbs/<id>.jpg".
std::filesystem::path thumbnailFile(const std::filesystem::path& cacheFolder, const std::string& subclipId);

// Blocking: writes the thumbnail of `subclip` from the frame of `source` nearest `seconds` (within 0.1 s
// either side; below 0 means 0) and returns its path; returns the existing file untouched when there is one.
// Nothing (and no file) for an id that cannot be a file name or is over kMaxIdBytes, a source that gives no
// picture, or a failed write.
std::optional<std::filesystem::path> writeThumbnail(const Subclip& subclip, const std::filesystem::path& source,
                                                     const std::filesystem::path& cacheFolder, double seconds);

// writeThumbnail on the background pool.
QCoro::Task<std::optional<std::filesystem::path>> generateSubclipThumbnail(Subclip subclip,
                                                                           std::filesystem::path source,
                                                                           std::filesystem::path cacheFolder,
                                                                           double seconds);

}  // namespace dorvik::SubclipThumbnails
