#include "import/MetadataProcessor.h"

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

std::optional<int64_t> boundedInt(double value, double bound) {
    if (!std::isfinite(value) || value < 1 || value > bound) return std::nullopt;
    return static_cast<int64_t>(std::trunc(value));
}

double thumbnailTime(double durationSeconds) {
    return std::max(0.0, std::min(0.1 * durationSeconds, durationSeconds - 0.1));
}

std::optional<std::string> makeThumbnail(const MediaAsset& asset, const std::string& clipId,
                                         const std::filesystem::path& cacheRoot, double durationSeconds) {
    if (!(durationSeconds > 0) || !isSafeIdentifier(clipId) || clipId.size() > kMaxIdBytes) return std::nullopt;
    const std::filesystem::path relativeFile = project_cache::thumbnail(clipId);
    const auto file = cacheRoot / relativeFile;
    const auto folder = file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::nullopt;
    const std::string relative = relativeFile.generic_string();
    // Any file there counts, even an empty one: thumbnails are never regenerated.
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found && !ec)
        return relative;

    FrameGrabber grabber(asset.path());
    grabber.setAppliesPreferredTrackTransform(true);
    grabber.setMaximumSize(kThumbnailMaxWidth, kThumbnailMaxHeight);
    grabber.setToleranceBefore(MediaTime::fromSeconds(0.5));
    grabber.setToleranceAfter(MediaTime::fromSeconds(0.5));
    try {
        const QImage image = grabber.imageAt(MediaTime::fromSeconds(thumbnailTime(durationSeconds)));
        ImageIOHelper::writeJPEG(image, file, kThumbnailQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return relative;
}

Outcome processBlocking(const std::string& clipId, const std::filesystem::path& source,
                        const std::filesystem::path& cacheRoot) {
    Outcome out;
    out.videoId = clipId;
    std::optional<MediaAsset> asset;
    try {
        asset = MediaAsset::open(source);
    } catch (const MediaError&) {
        return out;
    }
    const double seconds = asset->duration().seconds();
    out.durationSeconds = std::isfinite(seconds) ? seconds : 0;

    if (const MediaTrack* video = asset->firstVideoTrack()) {
        out.width = boundedInt(video->naturalWidth, 100000);
        out.height = boundedInt(video->naturalHeight, 100000);
        out.bitRateBps = boundedInt(video->estimatedDataRate, 10'000'000'000.0);
        const double fps = static_cast<double>(video->nominalFrameRate);
        if (fps > 0 && std::isfinite(fps)) out.fps = fps;
        out.codec = fourCCString(video->mediaSubtype);
    }
    if (const MediaTrack* audio = asset->firstAudioTrack()) out.audioCodec = fourCCString(audio->mediaSubtype);
    out.thumbnailRelativePath = makeThumbnail(*asset, clipId, cacheRoot, out.durationSeconds);
    return out;
}

QCoro::Task<Outcome> process(std::string clipId, std::filesystem::path source, std::filesystem::path cacheRoot) {
    auto job = [clipId = std::move(clipId), source = std::move(source), cacheRoot = std::move(cacheRoot)] {
        return processBlocking(clipId, source, cacheRoot);
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::MetadataProcessor
