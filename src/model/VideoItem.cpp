#include "model/VideoItem.h"

#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"

#include <system_error>

namespace dorvik {

namespace {

bool existsQuietly(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

}  // namespace

std::optional<std::filesystem::path> VideoItem::resolvedThumbnailPath(const std::filesystem::path& cacheFolder) const {
    if (!isSafeIdentifier(id)) return std::nullopt;
    using project_cache::Variant;
    if (manualRotationDegrees && *manualRotationDegrees != 0) {
        auto rotated = cacheFolder / project_cache::thumbnail(id, Variant::rotated);
        if (existsQuietly(rotated)) return rotated;
    }
    if (colorAdjustment && colorAdjustment->enabled) {
        auto graded = cacheFolder / project_cache::thumbnail(id, Variant::color);
        if (existsQuietly(graded)) return graded;
    }
    if (thumbnailPath && !thumbnailPath->empty()) {
        const std::filesystem::path candidate =
            thumbnailPath->front() == '/' ? std::filesystem::path(*thumbnailPath) : cacheFolder / *thumbnailPath;
        if (isPathInsideRoot(candidate, cacheFolder)) return lexicallyStandardised(candidate);
    }
    return std::nullopt;
}

bool VideoItem::markReviewedIfTouched(Date now) {
    if (reviewed) return false;
    if (rating >= 1 || favorite || selectedForExport || rejected || !subclips.empty()) {
        reviewed = true;
        reviewedAt = now;
        return true;
    }
    return false;
}

}  // namespace dorvik
