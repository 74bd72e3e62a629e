#pragma once
// The graded and rotated copies of a clip's thumbnails in the project's cache folder, beside the plain ones
// that the import and the filmstrip write:
//
//   thumbnails/<clip id>.color.jpg        the clip thumbnail, graded
//   subclip-thumbs/<subclip id>.color.jpg the subclip thumbnails, graded
//   <UUID>/filmstrip/frame-NN.color.jpg   the filmstrip frames, graded (FilmstripService::colorizeFrames)
//   thumbnails/<clip id>.rotated.jpg      the clip thumbnail turned by the manual rotation, then graded
//   subclip-thumbs/<subclip id>.rotated.jpg
//
// A neutral grade removes the graded copies, a rotation of 0 the rotated ones. Readers pick a copy by its
// name (VideoItem::thumbnailURL). The renders here read only the small cached images, never the media, and
// block: run them off the GUI thread. No file error is reported; each file is done or left as it was.
#include "model/ColorAdjustment.h"
#include "platform/base/StopFlag.h"

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;

namespace ColorThumbnails {

inline constexpr double kJPEGQuality = 0.8;

std::filesystem::path plainThumbnail(const std::filesystem::path& cache, const std::string& clipId);
std::filesystem::path colorThumbnail(const std::filesystem::path& cache, const std::string& clipId);
std::filesystem::path rotatedThumbnail(const std::filesystem::path& cache, const std::string& clipId);
std::filesystem::path plainSubclipThumbnail(const std::filesystem::path& cache, const std::string& subclipId);
std::filesystem::path colorSubclipThumbnail(const std::filesystem::path& cache, const std::string& subclipId);
std::filesystem::path rotatedSubclipThumbnail(const std::filesystem::path& cache, const std::string& subclipId);

// The clip's plain filmstrip frames as the folder holds them ("frame-*.jpg", not their graded copies), sorted
// by name; none for a clip id that is not a UUID or a folder that cannot be listed.
std::vector<std::filesystem::path> filmstripFrames(const std::filesystem::path& cache, const std::string& clipId);

// True for an absent grade or one that changes nothing (a disabled grade included).
bool isNeutral(const std::optional<ColorAdjustment>& grade);

// The image in `file`, graded; null when the file is missing or no image, or the grade is neutral.
QImage gradedThumbnail(const std::filesystem::path& file, const std::optional<ColorAdjustment>& grade,
                       ColorRenderService& colors);
// The image turned clockwise (as seen) by `degrees`, then graded unless the grade is neutral.
QImage rotatedThumbnail(const QImage& image, int degrees, const std::optional<ColorAdjustment>& grade,
                        ColorRenderService& colors);

// What a turned or graded copy records it was made from, in the picture itself: the rotation (none for a graded
// copy, which does not turn) and the grade (none when it changes nothing). A copy that no longer matches its clip is
// made again.
std::string madeFrom(std::optional<int> rotation, const std::optional<ColorAdjustment>& grade);
// What the picture `file` records it was made from; none when it records nothing or cannot be read.
std::optional<std::string> recordedMadeFrom(const std::filesystem::path& file);

// The graded clip and subclip thumbnails: written for a grade that changes something, removed (with the
// filmstrip's graded frames) for a neutral one. A raised `stop` ends the work between files. Returns the
// filmstrip frames still to grade (none for a neutral grade or a stop), which the caller hands to
// FilmstripService::colorizeFrames.
std::vector<std::filesystem::path> renderColorVariants(const std::string& clipId,
                                                       const std::optional<ColorAdjustment>& grade,
                                                       const std::filesystem::path& cache,
                                                       const std::vector<std::string>& subclipIds,
                                                       ColorRenderService& colors, const StopFlagPtr& stop = {});

// The rotated clip and subclip thumbnails: written for a rotation other than 0 (graded when the grade
// changes something), removed for none or 0. A raised `stop` ends the work before the next write.
void renderRotatedVariants(const std::string& clipId, std::optional<int> rotation,
                           const std::optional<ColorAdjustment>& grade, const std::filesystem::path& cache,
                           const std::vector<std::string>& subclipIds, ColorRenderService& colors,
                           const StopFlagPtr& stop = {});

}  // namespace ColorThumbnails

}  // namespace dorvik
