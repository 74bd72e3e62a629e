#pragma once
// What the subclip list of one clip shows and what its controls do, apart from the widgets: the row order,
// the texts, the star rule and which row is active.
#include "model/VideoItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::subclip_list {

inline constexpr const char* kTitle = "Subclips";
inline constexpr const char* kEmptyHint = "Press i / o while playing to mark in/out, then Enter to save.";
inline constexpr const char* kKeyboardHelp =
    "i = in \u00b7 o = out \u00b7 Enter = save \u00b7 Esc = clear \u00b7 [ ] = jump to range edges \u00b7 "
    "Shift+i / Shift+o = nudge one frame";
inline constexpr const char* kFavoriteToolTip = "Favorite this subclip (independent of parent)";
inline constexpr const char* kExportToolTip = "Mark for export";
// Deleting goes through the store's undo like every other subclip edit.
inline constexpr const char* kDeleteToolTip = "Delete subclip (can be undone)";
inline constexpr const char* kExportMark = "S";

// The clip's subclips by creation, equal indices in stored order.
std::vector<Subclip> rows(const VideoItem& clip);
// The header's count: every subclip of the clip, in decimal.
std::string countText(const VideoItem& clip);
bool isActive(const std::optional<std::string>& activeSubclipId, const Subclip& subclip);

// Star n (1…5) clears the rating when it is the current one, else sets it to n.
int64_t ratingAfterStar(int64_t currentRating, int star);
inline bool starLit(int star, int64_t rating) { return star <= rating; }
// Opacity of an unlit star over the secondary colour.
inline double unlitStarOpacity(bool increasedContrast) { return increasedContrast ? 0.9 : 0.55; }

// The label to store when an edit is committed: the draft trimmed of white space and line breaks, absent
// when nothing is left.
std::optional<std::string> committedLabel(const std::string& draft);
// The text field's placeholder, "Subclip " and the creation index.
std::string placeholder(const Subclip& subclip);

}  // namespace dorvik::subclip_list
