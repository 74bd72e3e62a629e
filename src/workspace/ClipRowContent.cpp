/*
 * Turns a clip and the list's selection state into plain values a row can draw. makeDisplay
 * gathers the results of the other functions; nothing is kept between calls. File questions go
 * through the caller's lookup, which therefore decides whether the disk is touched.
 */
#include "workspace/ClipRowContent.h"

#include "model/ClipThumbnailFile.h"
#include "model/TranscriptSidecar.h"
#include "model/UnreadableMedia.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace dorvik::clip_row {

// Works in whole seconds after cutting off the fraction: 3725.9 becomes 3725, which gives 1 hour,
// 62 % 60 = 2 minutes and 5 seconds, "1:02:05". A positive length below one second shows "0:00",
// not the dash.
std::string formatClipDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return "—";
    // Clamp before converting: a finite double far beyond any clip still converts defined.
    const auto s = static_cast<int64_t>(std::min(seconds, 1e15));
    const int64_t m = (s / 60) % 60;
    const int64_t r = s % 60;
    // Roomy enough for the clamped maximum: 1e15 seconds is a twelve-digit hour count plus six
    // characters.
    char buffer[48];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(r));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(m), static_cast<long long>(r));
    return buffer;
}

// Both limits are inclusive. On an 80 by 45 thumbnail a 40 by 22 label goes over it (40 <= 40, 22
// <= 22.5), while one 41 wide goes under.
DurationPlace durationPlace(double thumbnailWidth, double thumbnailHeight, double labelWidth, double labelHeight) {
    const bool fits = labelWidth <= thumbnailWidth / 2 && labelHeight <= thumbnailHeight / 2;
    return fits ? DurationPlace::overThumbnail : DurationPlace::underThumbnail;
}

bool hasHDCopyOnDisk(const VideoItem& clip, const FileLookup& lookup) {
    if (!clip.hdPath || clip.hdPath->empty()) return false;
    return lookup(std::filesystem::path(*clip.hdPath)).has_value();
}

std::vector<Badge> clipBadges(const VideoItem& clip, const FileLookup& lookup) {
    using Kind = Badge::Kind;
    std::vector<Badge> badges;
    if (unreadable_media::isUnreadable(clip)) badges.push_back({Kind::unreadable, {}});
    // A rating of zero or below adds no badge, not an empty one.
    if (clip.rating >= 1) {
        std::string stars;
        for (int64_t i = 0; i < clip.rating; ++i) stars += "★";
        badges.push_back({Kind::stars, stars});
    }
    if (clip.favorite) badges.push_back({Kind::favorite, {}});
    // An unset speech mark counts as no speech.
    if (clip.hasSpeech.value_or(false)) badges.push_back({Kind::speech, {}});
    if (clip.selectedForExport) badges.push_back({Kind::letter, "S"});
    if (clip.reviewed) badges.push_back({Kind::letter, "R"});
    if (clip.rejected) badges.push_back({Kind::letter, "X"});
    if (hasHDCopyOnDisk(clip, lookup)) badges.push_back({Kind::hd, "HD"});
    if (const std::size_t n = clip.subclips.size(); n > 0)
        badges.push_back({Kind::subclipCount, std::to_string(n) + (n == 1 ? " subclip" : " subclips")});
    return badges;
}

std::optional<std::filesystem::path> rowThumbnailPath(const Project* project, const VideoItem& clip,
                                                      const FileLookup& lookup) {
    if (!project) return std::nullopt;
    return clip_thumbnail::resolved(clip, transcript_sidecar::cacheFolder(project->filePath), lookup);
}

Display makeDisplay(const Project* project, const VideoItem& clip, const RowState& state, const FileLookup& lookup) {
    Display d;
    d.fileName = clip.fileName;
    d.duration = formatClipDuration(clip.durationSeconds);
    d.badges = clipBadges(clip, lookup);
    d.thumbnail = rowThumbnailPath(project, clip, lookup);
    // An empty selection equals no id, so without a selected clip no row is current.
    d.isCurrent = state.selectedVideoId == clip.id && !state.subclipActive;
    d.inMultiSelection = state.inMultiSelection;
    d.large = state.large;
    return d;
}

}  // namespace dorvik::clip_row
