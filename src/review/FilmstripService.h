#pragma once
// A clip's filmstrip: fifteen small JPEG frames spread over the clip, kept in the project's cache folder,
// each with an optional colour-graded copy beside it. This file fixes the one layout of filmstrip files:
//
//   <cache root>/<clip id, upper-case UUID>/filmstrip/frame-00.jpg … frame-14.jpg
//                                                    frame-00.color.jpg … (the grade's copies)
//
// No state beyond those files. Both operations do their file and media work on the background pool.
#include "model/ColorAdjustment.h"
#include "platform/base/KindedError.h"
#include "platform/base/StopFlag.h"
#include "platform/media/MediaTime.h"

#include <QCoro/QCoroTask>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;

enum class FilmstripErrorKind { imageWriteFailed, assetHasNoDuration, noVideoTrack };

class FilmstripError : public KindedError<FilmstripErrorKind> {
public:
    FilmstripError(Kind kind, std::filesystem::path frame = {});
    // The frame whose write failed (imageWriteFailed only).
    const std::filesystem::path& frame() const { return frame_; }

private:
    std::filesystem::path frame_;
};

namespace FilmstripService {

inline constexpr int kFrameCount = 15;
inline constexpr int kMaxWidth = 320;
inline constexpr int kMaxHeight = 180;
inline constexpr double kJPEGQuality = 0.7;

// <cacheRoot>/<clip id in upper case>/filmstrip. `clipId` must be UUID text (isUuidString), in either case;
// callers make no filmstrip for a clip whose id is not one (std::invalid_argument otherwise).
std::filesystem::path folder(const std::filesystem::path& cacheRoot, const std::string& clipId);
// The frame files of a filmstrip folder, frame-00.jpg first.
std::vector<std::filesystem::path> frameFiles(const std::filesystem::path& folder);
// The colour copy beside a frame: frame-03.jpg → frame-03.color.jpg.
std::filesystem::path colorCopy(const std::filesystem::path& frame);
// The picture in a frame file (or a colour copy), read under a cap; null when the file is missing,
// unreadable or does not decode. Blocking: call it off the GUI thread.
QImage readFrame(const std::filesystem::path& file);
// The same file's bytes, undecoded; nothing when it is missing, unreadable or over the cap.
std::optional<std::string> readFrameBytes(const std::filesystem::path& file);
// The times the frames show: the centres of 15 equal slots between 1% and 99% of the duration, at scale 600.
std::vector<MediaTime> frameTimes(double durationSeconds);

// Makes the frames of `source` that are missing or cannot be decoded, leaving good ones untouched, and
// returns all 15 paths (a frame the media gives no picture for stays absent). When every frame is already a
// readable image the source is not opened. Throws FilmstripError (assetHasNoDuration, imageWriteFailed),
// the media's error when the duration cannot be loaded, a filesystem_error when the folder cannot be made,
// and TaskCancelled when `stop` is raised (frames written so far stay).
QCoro::Task<std::vector<std::filesystem::path>> generateFrames(std::filesystem::path source, std::string clipId,
                                                               std::filesystem::path cacheRoot, StopFlagPtr stop = {});

// Brings the colour copies of `frames` in line with `grade`: removes them when the grade is absent, disabled
// or neutral, otherwise renders each existing frame afresh through the grade. Never throws; a frame that is
// missing, unreadable or cannot be written is skipped, and a raised `stop` ends the work quietly. `colors` must
// outlive the task.
QCoro::Task<> colorizeFrames(std::vector<std::filesystem::path> frames, std::optional<ColorAdjustment> grade,
                             ColorRenderService& colors, StopFlagPtr stop = {});

}  // namespace FilmstripService

}  // namespace dorvik
