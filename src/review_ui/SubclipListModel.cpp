/*
 * Derives what a subclip list shows from the clip and turns star clicks and label drafts into
 * values to store, without changing the clip itself.
 */
#include "review_ui/SubclipListModel.h"

#include "platform/base/Text.h"
#include "review/SubclipSort.h"

namespace dorvik::subclip_list {

std::vector<Subclip> rows(const VideoItem& clip) {
    // Sorting works on a copy because the clip's own order must stay as stored.
    std::vector<Subclip> copy = clip.subclips;
    sortSubclipsByCreationIndex(copy);
    return copy;
}

std::string countText(const VideoItem& clip) { return std::to_string(clip.subclips.size()); }

bool isActive(const std::optional<std::string>& activeSubclipId, const Subclip& subclip) {
    return activeSubclipId && *activeSubclipId == subclip.id;
}

// With a rating of 3, star 3 gives 0 and star 2 gives 2.
int64_t ratingAfterStar(int64_t currentRating, int star) { return star == currentRating ? 0 : star; }

std::optional<std::string> committedLabel(const std::string& draft) {
    std::string bare = text::trimmed(draft);
    if (bare.empty()) return std::nullopt;
    return bare;
}

std::string placeholder(const Subclip& subclip) { return "Subclip " + std::to_string(subclip.creationIndex); }

}  // namespace dorvik::subclip_list
