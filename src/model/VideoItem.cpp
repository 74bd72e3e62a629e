#include "model/VideoItem.h"

#include "model/ClipThumbnailFile.h"

namespace dorvik {

std::optional<std::filesystem::path> VideoItem::resolvedThumbnailPath(const std::filesystem::path& cacheFolder) const {
    return clip_thumbnail::resolved(*this, cacheFolder, FileIdentity::ofPath);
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
