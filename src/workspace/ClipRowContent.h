#pragma once
// What a clip row of the workspace's clip list shows, apart from the widgets: the duration label, the badge
// row, the "HD" badge's file test and the thumbnail file. Rows are rebuilt from the project on every change,
// so each answer reads the clip (and, for files, the disk) afresh.
#include "model/Project.h"
#include "platform/base/FileIdentity.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::clip_row {

// "—" for a duration that is not a positive finite number; "m:ss" below an hour, "h:mm:ss" from one on
// (whole seconds, truncated).
std::string formatClipDuration(double seconds);

// Where a compact row puts its duration label: over the thumbnail's bottom-right corner while the label
// covers at most half its width and half its height, else under the thumbnail so that a narrow one shows
// whole. The caller measures a typical label ("0:00"), so every row of a list places it alike.
enum class DurationPlace { overThumbnail, underThumbnail };
DurationPlace durationPlace(double thumbnailWidth, double thumbnailHeight, double labelWidth, double labelHeight);

// An "HD" copy is shown only when the file at exactly `hdPath` is there now, as `lookup` tells.
bool hasHDCopyOnDisk(const VideoItem& clip, const FileLookup& lookup = FileIdentity::ofPath);

// One item of the badge row, in the row's order.
struct Badge {
    enum class Kind { unreadable, stars, favorite, speech, letter, hd, subclipCount };
    Kind kind;
    std::string text;  // the stars, the letter, "HD" or the subclip count; empty for symbols

    friend bool operator==(const Badge&, const Badge&) = default;
};
inline constexpr const char* kSpeechBadgeToolTip = "Marked as containing speech (W)";
inline constexpr const char* kUnreadableBadgeToolTip =
    "This file cannot be read as video or sound: it may be damaged or incomplete.";

// A clip whose file could not be read leads with a warning mark, so a short row still shows it.
std::vector<Badge> clipBadges(const VideoItem& clip, const FileLookup& lookup = FileIdentity::ofPath);

// The thumbnail file a row shows for `clip`, found in the cache folder beside the project file; none
// without a project or when the clip has none that may be shown (the placeholder then).
std::optional<std::filesystem::path> rowThumbnailPath(const Project* project, const VideoItem& clip,
                                                      const FileLookup& lookup = FileIdentity::ofPath);

// Everything a clip row draws, computed when the row is drawn (a painter passes a lookup that makes no file call).
struct Display {
    std::string fileName;
    std::string duration;
    std::vector<Badge> badges;
    std::optional<std::filesystem::path> thumbnail;
    bool isCurrent = false;         // the selected clip while no subclip is active
    bool inMultiSelection = false;  // the multi-selection outline
    bool large = false;             // the thumbnail-on-top card instead of the compact row

    friend bool operator==(const Display&, const Display&) = default;
};

struct RowState {
    std::optional<std::string> selectedVideoId;
    bool subclipActive = false;
    bool inMultiSelection = false;
    bool large = false;
};

Display makeDisplay(const Project* project, const VideoItem& clip, const RowState& state,
                    const FileLookup& lookup = FileIdentity::ofPath);

}  // namespace dorvik::clip_row
