#pragma once
// The plain thumbnail of a subclip: the source frame at its in point, in "<cache>/subclip-thumbs/<subclip id>.jpg"
// (the graded and rotated variants are made from that file elsewhere). A new subclip's is written once, keeping a
// file already there; a subclip whose in point moved has its thumbnail written again (SubclipThumbnailFollower).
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

// What happens to a thumbnail file already there: kept untouched (a new subclip), or replaced by the frame
// asked for (a subclip whose in point moved). A replaced file stays as it was until its successor is complete.
enum class Existing { keep, replace };

// Blocking: writes the thumbnail of `subclip` from the frame of `source` nearest `seconds` (within 0.1 s
// either side; below 0 means 0) and returns its path; with `keep`, returns the existing file untouched when
// there is one. Nothing (and no new file) for an id that cannot be a file name or is over kMaxIdBytes, a source
// that gives no picture, or a failed write.
std::optional<std::filesystem::path> writeThumbnail(const Subclip& subclip, const std::filesystem::path& source,
                                                     const std::filesystem::path& cacheFolder, double seconds,
                                                     Existing existing = Existing::keep);

// writeThumbnail on the background pool.
QCoro::Task<std::optional<std::filesystem::path>> generateSubclipThumbnail(Subclip subclip,
                                                                           std::filesystem::path source,
                                                                           std::filesystem::path cacheFolder,
                                                                           double seconds,
                                                                           Existing existing = Existing::keep);

// generateSubclipThumbnail keeping a file already there, for a caller that wants no answer (a hand-off making a
// package's pictures from its media).
QCoro::Task<> writeIntoCache(Subclip subclip, std::filesystem::path source, std::filesystem::path cacheFolder,
                             double seconds);

}  // namespace dorvik::SubclipThumbnails
