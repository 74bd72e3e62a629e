/*
 * Reads a clip's duration, size, rates and codecs, and writes a JPEG thumbnail into the cache
 * unless one is there. processBlocking does the work during one opening of the file: a callback
 * collects the facts and tells the grabber which moment to picture, and the picture is written
 * afterwards. process runs the same on a background thread, while makeThumbnail serves callers
 * that already hold an asset. Failures are absorbed at each stage, so facts already read survive a
 * thumbnail that cannot be made.
 */
#include "import/MetadataProcessor.h"

#include "model/CacheFiles.h"
#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/ImageIOHelper.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"

#include <algorithm>
#include <cmath>

namespace dorvik::MetadataProcessor {

namespace {
constexpr std::size_t kMaxIdBytes = 128;
}

// The range is checked before the cast because converting NaN or an out-of-range double to an
// integer is undefined. With a bound of 100000, 1920.7 gives 1920, while 0.5 gives nothing.
std::optional<int64_t> boundedInt(double value, double bound) {
    if (!std::isfinite(value) || value < 1 || value > bound) return std::nullopt;
    return static_cast<int64_t>(std::trunc(value));
}

// A 10 s clip gives min(1.0, 9.9) = 1.0 s. For a 0.05 s clip the second term is -0.05, so the
// outer max brings the time back to 0.
double thumbnailTime(double durationSeconds) {
    return std::max(0.0, std::min(0.1 * durationSeconds, durationSeconds - 0.1));
}

namespace {

// Where a clip's thumbnail goes; `exists` when some file is there already.
struct ThumbnailTarget {
    std::filesystem::path file;
    std::string relative;
    bool exists = false;
};

// Nothing when the clip can have no thumbnail (no duration, an unsafe id, a folder that cannot be made).
std::optional<ThumbnailTarget> thumbnailTarget(const std::string& clipId, const std::filesystem::path& cacheRoot,
                                               double durationSeconds) {
    // Written as a negated comparison so that a NaN duration is refused too. The id becomes part
    // of a file name, so it is checked before any path is built from it or a folder is made.
    if (!(durationSeconds > 0) || !isSafeIdentifier(clipId) || clipId.size() > kMaxIdBytes) return std::nullopt;
    const std::filesystem::path relativeFile = project_cache::thumbnail(clipId);
    ThumbnailTarget target{cacheRoot / relativeFile, relativeFile.generic_string(), false};
    // Never through a link: a cache or thumbnails folder that is one takes no thumbnail.
    if (!cache_files::openFolder(cacheRoot, relativeFile.parent_path(), true)) return std::nullopt;
    // Any file there counts, even an empty one: thumbnails are never regenerated.
    target.exists = cache_files::exists(cacheRoot, target.file);
    return target;
}

FrameGrabber thumbnailGrabber(const std::filesystem::path& source) {
    FrameGrabber grabber(source);
    grabber.setAppliesPreferredTrackTransform(true);
    grabber.setMaximumSize(kThumbnailMaxWidth, kThumbnailMaxHeight);
    grabber.setToleranceBefore(MediaTime::fromSeconds(0.5));
    grabber.setToleranceAfter(MediaTime::fromSeconds(0.5));
    // Clips are read several at a time (ClipReadings), each on a thread of its own.
    grabber.setOneOfMany(true);
    return grabber;
}

void readFacts(const MediaAsset& asset, Outcome& out) {
    const double seconds = asset.duration().seconds();
    // An unusable duration becomes 0, which thumbnailTarget then refuses, so such a clip gets its
    // other facts but no thumbnail.
    out.durationSeconds = std::isfinite(seconds) ? seconds : 0;
    if (const MediaTrack* video = asset.firstVideoTrack()) {
        out.width = boundedInt(video->naturalWidth, 100000);
        out.height = boundedInt(video->naturalHeight, 100000);
        out.bitRateBps = boundedInt(video->estimatedDataRate, 10'000'000'000.0);
        const double fps = static_cast<double>(video->nominalFrameRate);
        // A zero or non-finite rate leaves fps unset instead of passing on a number that later
        // arithmetic could divide by.
        if (fps > 0 && std::isfinite(fps)) out.fps = fps;
        out.codec = fourCCString(video->mediaSubtype);
    }
    if (const MediaTrack* audio = asset.firstAudioTrack()) out.audioCodec = fourCCString(audio->mediaSubtype);
}

}  // namespace

std::optional<std::string> makeThumbnail(const MediaAsset& asset, const std::string& clipId,
                                         const std::filesystem::path& cacheRoot, double durationSeconds) {
    const std::optional<ThumbnailTarget> target = thumbnailTarget(clipId, cacheRoot, durationSeconds);
    if (!target) return std::nullopt;
    // An existing file is reported without decoding anything.
    if (target->exists) return target->relative;
    try {
        const QImage image = thumbnailGrabber(asset.path()).imageAt(MediaTime::fromSeconds(thumbnailTime(durationSeconds)));
        ImageIOHelper::writeCacheJPEG(image, cacheRoot, target->file, kThumbnailQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return target->relative;
}

Outcome processBlocking(const std::string& clipId, const std::filesystem::path& source,
                        const std::filesystem::path& cacheRoot, const Inspect& alsoInspect) {
    Outcome out;
    out.videoId = clipId;
    // One opening of the file for the facts, whatever `alsoInspect` reads, and the thumbnail's picture.
    bool opened = false;
    std::optional<ThumbnailTarget> target;
    std::optional<FrameGrabber::Result> picture;
    // Runs inside inspectAndGrab with the opened asset. The returned time is the picture wanted;
    // nothing means that no picture is needed.
    const auto inspect = [&](const MediaAsset& asset) -> std::optional<MediaTime> {
        opened = true;
        // Facts come first: the thumbnail needs the duration, and they are kept if alsoInspect
        // throws.
        readFacts(asset, out);
        if (alsoInspect) alsoInspect(asset);
        target = thumbnailTarget(clipId, cacheRoot, out.durationSeconds);
        if (!target || target->exists) return std::nullopt;
        return MediaTime::fromSeconds(thumbnailTime(out.durationSeconds));
    };
    try {
        picture = thumbnailGrabber(source).inspectAndGrab(inspect);
    } catch (const std::exception&) {
        // Nothing was read, so the result carries the id alone.
        if (!opened) {
            Outcome bare;
            bare.videoId = clipId;
            return bare;
        }
        return out;  // the facts stand; no thumbnail
    }
    if (!target) return out;
    if (target->exists) {
        out.thumbnailRelativePath = target->relative;
        return out;
    }
    // A failed grab costs only the thumbnail path.
    if (!picture || !picture->ok()) return out;
    try {
        ImageIOHelper::writeCacheJPEG(picture->image, cacheRoot, target->file, kThumbnailQuality);
    } catch (const std::exception&) {
        return out;
    }
    // Set only after the write succeeded, so the path never names a thumbnail that failed to be
    // written.
    out.thumbnailRelativePath = target->relative;
    return out;
}

QCoro::Task<Outcome> process(std::string clipId, std::filesystem::path source, std::filesystem::path cacheRoot) {
    // The job owns its strings and paths, because processBlocking takes them by reference on
    // another thread.
    auto job = [clipId = std::move(clipId), source = std::move(source), cacheRoot = std::move(cacheRoot)] {
        return processBlocking(clipId, source, cacheRoot);
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::MetadataProcessor
