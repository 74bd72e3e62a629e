#include "review/SubclipThumbnailLocation.h"

#include "model/TranscriptSidecar.h"

#include <system_error>

namespace dorvik::subclip_thumbnail {
namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

std::filesystem::path folder(const std::filesystem::path& cacheFolder) { return cacheFolder / "subclip-thumbs"; }

Location locate(const Project* project, const VideoItem& parent, const Subclip& subclip) {
    if (!project) return {};
    const std::filesystem::path cache = transcript_sidecar::cacheFolder(project->filePath);
    const std::filesystem::path thumbs = folder(cache);
    Location location;
    location.fallback = parent.resolvedThumbnailPath(cache);
    if (parent.manualRotationDegrees && *parent.manualRotationDegrees != 0) {
        auto rotated = thumbs / (subclip.id + ".rotated.jpg");
        if (fileExists(rotated)) location.primary = std::move(rotated);
    }
    if (!location.primary && parent.colorAdjustment && parent.colorAdjustment->enabled) {
        auto graded = thumbs / (subclip.id + ".color.jpg");
        if (fileExists(graded)) location.primary = std::move(graded);
    }
    if (!location.primary) location.primary = thumbs / (subclip.id + ".jpg");
    return location;
}

}  // namespace dorvik::subclip_thumbnail
