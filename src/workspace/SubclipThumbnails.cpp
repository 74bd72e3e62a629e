/*
 * Grabs one frame of a clip's source and stores it as a small JPEG in the cache folder. The
 * blocking writeThumbnail does all the work; the two coroutines only carry it to the background
 * pool, one handing back the path and the other dropping it. Refusals and caught grab or write
 * errors all end as an empty result, so a caller cannot tell them apart.
 */
#include "workspace/SubclipThumbnails.h"

#include "model/CacheFiles.h"
#include "model/FileNameSafety.h"
#include "platform/Background.h"
#include "platform/ImageIOHelper.h"
#include "platform/media/FrameGrabber.h"
#include "review/SubclipThumbnailLocation.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace dorvik::SubclipThumbnails {

std::filesystem::path thumbnailFile(const std::filesystem::path& cacheFolder, const std::string& subclipId) {
    return subclip_thumbnail::folder(cacheFolder) / (subclipId + ".jpg");
}

std::optional<std::filesystem::path> writeThumbnail(const Subclip& subclip, const std::filesystem::path& source,
                                                     const std::filesystem::path& cacheFolder, double seconds,
                                                     Existing existing) {
    // Checked before any path is built, because the id becomes the file name.
    if (!isSafeIdentifier(subclip.id) || subclip.id.size() > kMaxIdBytes) return std::nullopt;
    const std::filesystem::path target = thumbnailFile(cacheFolder, subclip.id);
    // Never through a link: a folder that is one takes no thumbnail.
    if (!cache_files::openFolderOf(cacheFolder, target, true)) return std::nullopt;
    // Comes before the source is opened, so keeping an existing file costs no decoding.
    if (existing == Existing::keep && cache_files::exists(cacheFolder, target)) return target;

    FrameGrabber grabber(source);
    grabber.setAppliesPreferredTrackTransform(true);
    grabber.setMaximumSize(kMaxWidth, kMaxHeight);
    const MediaTime tolerance = MediaTime::fromSeconds(0.1, MediaTime::kDefaultTimescale);
    grabber.setToleranceBefore(tolerance);
    grabber.setToleranceAfter(tolerance);
    QImage image;
    try {
        // Finiteness is tested first because std::max would let a NaN through. An in point of -2
        // or NaN takes the frame at 0.
        image = grabber.imageAt(MediaTime::fromSeconds(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (image.isNull()) return std::nullopt;
    try {
        ImageIOHelper::writeCacheJPEG(image, cacheFolder, target, kJPEGQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return target;
}

QCoro::Task<std::optional<std::filesystem::path>> generateSubclipThumbnail(Subclip subclip,
                                                                           std::filesystem::path source,
                                                                           std::filesystem::path cacheFolder,
                                                                           double seconds, Existing existing) {
    // The job owns its copies of the subclip and both paths, so it relies on nothing of the
    // caller's while it runs on another thread.
    auto job = [subclip = std::move(subclip), source = std::move(source), cacheFolder = std::move(cacheFolder),
                seconds, existing] { return writeThumbnail(subclip, source, cacheFolder, seconds, existing); };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<> writeIntoCache(Subclip subclip, std::filesystem::path source, std::filesystem::path cacheFolder,
                             double seconds) {
    QCoro::Task<std::optional<std::filesystem::path>> writing =
        generateSubclipThumbnail(std::move(subclip), std::move(source), std::move(cacheFolder), seconds);
    // The result is discarded, so a thumbnail that could not be made passes without notice to
    // whoever awaits this.
    co_await std::move(writing);
}

}  // namespace dorvik::SubclipThumbnails
