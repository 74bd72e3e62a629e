#include "review/SubclipThumbnailLocation.h"

#include "model/ProjectCache.h"

#include <system_error>

namespace dorvik::subclip_thumbnail {
namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

std::filesystem::path folder(const std::filesystem::path& cacheFolder) {
    return cacheFolder / project_cache::folderOf(project_cache::Kind::subclipThumbnails);
}

Location locate(const Project* project, const VideoItem& parent, const Subclip& subclip) {
    if (!project) return {};
    using project_cache::Variant;
    const std::filesystem::path cache = project_cache::folder(project->filePath);
    Location location;
    location.fallback = parent.resolvedThumbnailPath(cache);
    if (parent.manualRotationDegrees && *parent.manualRotationDegrees != 0) {
        auto rotated = cache / project_cache::subclipThumbnail(subclip.id, Variant::rotated);
        if (fileExists(rotated)) location.primary = std::move(rotated);
    }
    if (!location.primary && parent.colorAdjustment && parent.colorAdjustment->enabled) {
        auto graded = cache / project_cache::subclipThumbnail(subclip.id, Variant::color);
        if (fileExists(graded)) location.primary = std::move(graded);
    }
    if (!location.primary) location.primary = cache / project_cache::subclipThumbnail(subclip.id);
    location.primaryFile = FileIdentity::ofPath(*location.primary);
    return location;
}

}  // namespace dorvik::subclip_thumbnail
