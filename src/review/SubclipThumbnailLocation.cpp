/*
 * Picks which cached image stands for a subclip, asking the lookup about each candidate, with the
 * parent clip's thumbnail as fallback.
 */
#include "review/SubclipThumbnailLocation.h"

#include "model/ClipThumbnailFile.h"
#include "model/ProjectCache.h"

namespace dorvik::subclip_thumbnail {

std::filesystem::path folder(const std::filesystem::path& cacheFolder) {
    return cacheFolder / project_cache::folderOf(project_cache::Kind::subclipThumbnails);
}

Location locate(const Project* project, const VideoItem& parent, const Subclip& subclip, const FileLookup& lookup) {
    if (!project) return {};
    using project_cache::Variant;
    const std::filesystem::path cache = project_cache::folder(project->filePath);
    Location location;
    location.fallback = clip_thumbnail::resolved(parent, cache, lookup);
    // A rotation of 0 counts as none, so a rotated file still in the cache is passed over then.
    if (parent.manualRotationDegrees && *parent.manualRotationDegrees != 0) {
        auto rotated = cache / project_cache::subclipThumbnail(subclip.id, Variant::rotated);
        if (lookup(rotated)) location.primary = std::move(rotated);
    }
    if (!location.primary && parent.colorAdjustment && parent.colorAdjustment->enabled) {
        auto graded = cache / project_cache::subclipThumbnail(subclip.id, Variant::color);
        if (lookup(graded)) location.primary = std::move(graded);
    }
    if (!location.primary) location.primary = cache / project_cache::subclipThumbnail(subclip.id);
    // A variant chosen above is looked up a second time, so primaryFile is none if it vanished in
    // between; the base path gets its only lookup here.
    location.primaryFile = lookup(*location.primary);
    return location;
}

}  // namespace dorvik::subclip_thumbnail
