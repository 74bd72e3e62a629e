#include "model/ClipThumbnailFile.h"

#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"

namespace dorvik::clip_thumbnail {

std::optional<std::filesystem::path> resolved(const VideoItem& clip, const std::filesystem::path& cacheFolder,
                                              const FileLookup& lookup) {
    if (!isSafeIdentifier(clip.id)) return std::nullopt;
    using project_cache::Variant;
    if (clip.manualRotationDegrees && *clip.manualRotationDegrees != 0) {
        auto rotated = cacheFolder / project_cache::thumbnail(clip.id, Variant::rotated);
        if (lookup(rotated)) return rotated;
    }
    if (clip.colorAdjustment && clip.colorAdjustment->enabled) {
        auto graded = cacheFolder / project_cache::thumbnail(clip.id, Variant::color);
        if (lookup(graded)) return graded;
    }
    if (clip.thumbnailPath && !clip.thumbnailPath->empty()) {
        const std::filesystem::path candidate =
            clip.thumbnailPath->front() == '/' ? std::filesystem::path(*clip.thumbnailPath) : cacheFolder / *clip.thumbnailPath;
        if (isPathInsideRoot(candidate, cacheFolder)) return lexicallyStandardised(candidate);
    }
    return std::nullopt;
}

}  // namespace dorvik::clip_thumbnail
