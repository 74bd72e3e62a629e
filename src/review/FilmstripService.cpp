/*
 * Makes a clip's filmstrip frames and their graded copies as files in the project cache.
 * generateFrames and colorizeFrames wrap blocking functions that run on the background pool. The
 * first checks which frames already decode and opens the media only if one does not; the second
 * works from the plain frames and removes or rewrites the copy beside each. File names, folder and
 * times come from the small path and time functions, where position i in the list of files matches
 * position i in the list of times.
 */
#include "review/FilmstripService.h"

#include "color/engine/QImageGrading.h"
#include "model/CacheFiles.h"
#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/Uuid.h"
#include "platform/ImageIOHelper.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"

#include <QImage>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace dorvik {

namespace {

std::string describe(FilmstripErrorKind kind, const std::filesystem::path& frame) {
    switch (kind) {
        case FilmstripErrorKind::imageWriteFailed:
            return "Could not write the filmstrip frame " + frame.string() + ".";
        case FilmstripErrorKind::assetHasNoDuration:
            return "The clip has no duration to make a filmstrip from.";
        case FilmstripErrorKind::noVideoTrack:
            return "The clip has no video to make a filmstrip from.";
    }
    return {};
}

bool isUsableFrame(const std::filesystem::path& file) {
    return !FilmstripService::readFrame(file).isNull();
}

// The cache folder of a filmstrip frame: <cache>/<clip id>/filmstrip/<frame>.
std::filesystem::path cacheOf(const std::filesystem::path& frame) {
    return frame.parent_path().parent_path().parent_path();
}

std::vector<std::filesystem::path> generateBlocking(const std::filesystem::path& source,
                                                    const std::filesystem::path& cacheRoot,
                                                    const std::filesystem::path& relative, const StopFlagPtr& stop) {
    const std::filesystem::path folder = cacheRoot / relative;
    // Made, and then written, never through a link: a cache, clip or filmstrip folder that is one takes no frame.
    if (!cache_files::openFolder(cacheRoot, relative, true))
        throw std::filesystem::filesystem_error("create filmstrip folder", folder, lastError());
    const std::vector<std::filesystem::path> files = FilmstripService::frameFiles(folder);
    // Only frames that decode count: an empty or torn file would otherwise stand in for its frame forever.
    std::vector<bool> usable(files.size());
    bool complete = true;
    // The decode stands on the left of && so that it runs for each file even after one has failed;
    // `usable` must be filled in completely for the delivery below.
    for (std::size_t i = 0; i < files.size(); ++i) complete = (usable[i] = isUsableFrame(files[i])) && complete;
    if (complete) return files;

    // Asked once more before the media is opened, since decoding the existing frames may have
    // taken a while.
    if (stop) stop->throwIfStopRequested();
    const double duration = MediaAsset::open(source).duration().seconds();
    // Rejects NaN, infinite, zero and negative durations, for which frameTimes has no sensible
    // slots.
    if (!std::isfinite(duration) || duration <= 0) throw FilmstripError(FilmstripErrorKind::assetHasNoDuration);
    const std::vector<MediaTime> times = FilmstripService::frameTimes(duration);

    FrameGrabber grabber(source);
    grabber.setAppliesPreferredTrackTransform(true);
    grabber.setMaximumSize(FilmstripService::kMaxWidth, FilmstripService::kMaxHeight);
    // Slack around each time lets the grabber take the nearest decoded frame instead of an exact one.
    const MediaTime tolerance = MediaTime::fromSeconds(0.1, MediaTime::kDefaultTimescale);
    grabber.setToleranceBefore(tolerance);
    grabber.setToleranceAfter(tolerance);
    grabber.setStopFlag(stop);
    // Finds the file by the requested time instead of relying on the order in which results
    // arrive. Throwing from here is how a stop or a failed write leaves the job.
    const auto deliver = [&](FrameGrabber::Result result) {
        if (stop) stop->throwIfStopRequested();
        // A time without a picture is passed over: its file stays absent, though its path is still
        // in the returned list.
        if (!result.ok()) return;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (times[i] != result.requestedTime) continue;
            // Every time is requested, also those of good frames, so this test is what keeps a
            // good file from being overwritten.
            if (usable[i]) return;
            try {
                ImageIOHelper::writeCacheJPEG(result.image, cacheRoot, files[i], FilmstripService::kJPEGQuality);
            } catch (const std::exception&) {
                throw FilmstripError(FilmstripErrorKind::imageWriteFailed, files[i]);
            }
            usable[i] = true;
            return;
        }
    };
    grabber.generateImages(times, deliver);
    return files;
}

// The test for a value comes first because colorizeBlocking dereferences the grade once this
// returns true.
bool gradeApplies(const std::optional<ColorAdjustment>& grade) {
    return grade && grade->enabled && !grade->isNeutral();
}

void colorizeBlocking(const std::vector<std::filesystem::path>& frames, const std::optional<ColorAdjustment>& grade,
                      ColorRenderService& colors, const StopFlagPtr& stop) {
    if (!gradeApplies(grade)) {
        // Removal runs through all frames without asking `stop`.
        for (const auto& frame : frames) cache_files::remove(cacheOf(frame), FilmstripService::colorCopy(frame));
        return;
    }
    for (const auto& frame : frames) {
        if (stop && stop->stopRequested()) return;
        const std::optional<std::string> bytes = FilmstripService::readFrameBytes(frame);
        // A frame that is missing or over the cap is skipped, and a graded copy already beside it
        // is left as it was.
        if (!bytes) continue;
        const QImage graded = decodeGradedImage(*bytes, *grade, colors, "JPEG");
        if (graded.isNull()) continue;
        try {
            ImageIOHelper::writeCacheJPEG(graded, cacheOf(frame), FilmstripService::colorCopy(frame),
                                          FilmstripService::kJPEGQuality);
        } catch (const std::exception&) {
            // The frame keeps its older copy, or none; the next frame may still be written.
        }
    }
}

}  // namespace

// The base class is initialised before frame_, so describe reads the path before the move empties
// it.
FilmstripError::FilmstripError(Kind kind, std::filesystem::path frame)
    : KindedError(kind, describe(kind, frame)), frame_(std::move(frame)) {}

namespace FilmstripService {

namespace {
// A frame is a few tens of kilobytes; anything near this is not one of ours.
constexpr std::uint64_t kFrameFileCap = 8u << 20;
}  // namespace

QImage readFrame(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readFrameBytes(file);
    if (!bytes) return {};
    QImage image;
    // The cast to int cannot overflow because the cap of 8 MiB (8,388,608 bytes) is far below its
    // limit. Data that does not decode leaves the image null.
    image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()), "JPEG");
    return image;
}

std::optional<std::string> readFrameBytes(const std::filesystem::path& file) {
    try {
        return CappedFileReader::read(file, kFrameFileCap);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// An empty `cacheRoot` gives the path relative to the cache, which the callers pass to
// cache_files::openFolder.
std::filesystem::path folder(const std::filesystem::path& cacheRoot, const std::string& clipId) {
    if (!isUuidString(clipId)) throw std::invalid_argument("not a UUID: " + clipId);
    std::string name = clipId;
    // Both spellings of a UUID must lead to one folder, also where file names are case-sensitive.
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return cacheRoot / project_cache::filmstripFolder(name);
}

std::vector<std::filesystem::path> frameFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    files.reserve(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) {
        // "frame-14.jpg" takes 12 characters and the terminator, so 16 bytes hold each name.
        char name[16];
        std::snprintf(name, sizeof name, "frame-%02d.jpg", i);
        files.push_back(folder / name);
    }
    return files;
}

// Expects a plain frame: stem drops only the last extension, so a name that is already a copy
// would become frame-03.color.color.jpg.
std::filesystem::path colorCopy(const std::filesystem::path& frame) {
    return frame.parent_path() / (frame.stem().string() + ".color.jpg");
}

std::vector<MediaTime> frameTimes(double durationSeconds) {
    std::vector<MediaTime> times;
    times.reserve(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) {
        // Skips the first 1% and spreads the centres over the next 98%. For 100 seconds, frame 0
        // lies at 1 + 0.5/15 × 98 = 4.27, frame 7 at 50 and frame 14 at 95.73.
        const double t = 0.01 * durationSeconds + ((i + 0.5) / kFrameCount) * (0.98 * durationSeconds);
        times.push_back(MediaTime::fromSeconds(t, MediaTime::kDefaultTimescale));
    }
    return times;
}

QCoro::Task<std::vector<std::filesystem::path>> generateFrames(std::filesystem::path source, std::string clipId,
                                                               std::filesystem::path cacheRoot, StopFlagPtr stop) {
    // `folder` is called here and not on the pool, so an id that is not a UUID fails before any
    // job is queued; the exception reaches the caller on awaiting the task.
    auto job = [source = std::move(source), relative = folder({}, clipId), cacheRoot, stop = std::move(stop)] {
        return generateBlocking(source, cacheRoot, relative, stop);
    };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<> colorizeFrames(std::vector<std::filesystem::path> frames, std::optional<ColorAdjustment> grade,
                             ColorRenderService& colors, StopFlagPtr stop) {
    // The job owns its frames, grade and stop flag, but holds `colors` only by reference.
    auto job = [frames = std::move(frames), grade = std::move(grade), &colors, stop = std::move(stop)] {
        try {
            colorizeBlocking(frames, grade, colors, stop);
        } catch (const std::exception&) {
            // Nothing here is reported: a filmstrip without colour copies shows its plain frames.
        }
    };
    co_await background::run(std::move(job));
}

}  // namespace FilmstripService

}  // namespace dorvik
