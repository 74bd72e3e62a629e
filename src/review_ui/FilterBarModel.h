#pragma once
// What the filter bar above the clip list shows and does, apart from its widgets: the chips and what a
// click on each one writes into the review state, the rating and sort menus, the count text and when
// the optional buttons appear. The bar itself keeps nothing; every value is read from ReviewState.
#include "review/ReviewState.h"

#include <QString>

#include <optional>
#include <vector>

namespace dorvik::filter_bar {

// The chips of the first row, left to right.
enum class Chip { all, unreviewed, favorites, selected, speech, subclips, showRejects };
const std::vector<Chip>& chips();
QString chipText(Chip chip);
// "All" is highlighted exactly while nothing filters the list; every other chip while its switch is on.
bool isChipActive(const ReviewState& state, Chip chip);
// "All" clears every filter; every other chip flips its own switch, so each click notifies.
void clickChip(ReviewState& state, Chip chip);

// The rating menu's label: "Rating", "5★" or "n★+"; it is highlighted whenever a rating filter is on.
QString ratingLabel(RatingFilter filter);
bool isRatingActive(RatingFilter filter);
// The rating menu's entries, top to bottom; an entry without a value is the divider.
struct RatingEntry {
    QString text;
    std::optional<RatingFilter> value;
};
const std::vector<RatingEntry>& ratingEntries();

// The sort menu: one entry per order, in declaration order, and the label "Sort: <title>".
QString sortTitle(ClipSort sort);
QString sortLabel(ClipSort sort);
const std::vector<ClipSort>& sortOrders();

// "No clips yet"; while unfiltered "1 clip" / "n clips", with ", h hidden" when rejected clips are left
// out; else "v of t visible".
QString countText(int visibleCount, int totalCount, bool isUnfiltered);
// The clear button shows for any stored search text, even one of only spaces.
bool showsClearSearch(const std::string& searchQuery);
// The bulk buttons need at least one visible item.
bool showsBulkButtons(int visibleCount);

inline const QString kSearchPlaceholder = QStringLiteral("Search filenames, notes, labels, tags");

}  // namespace dorvik::filter_bar
