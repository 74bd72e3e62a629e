/*
 * Turns the review state into the filter bar's texts and active marks, and chip clicks into
 * changes of that state. clickChip() writes the same settings that isChipActive() reads, so a
 * chip's look follows from the state and is not stored here. A new chip needs a place in chips()
 * and a case in chipText(), isChipActive() and clickChip().
 */
#include "review_ui/FilterBarModel.h"

namespace dorvik::filter_bar {

const std::vector<Chip>& chips() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<Chip> all{Chip::all,    Chip::unreviewed, Chip::favorites,  Chip::selected,
                                       Chip::speech, Chip::subclips,   Chip::showRejects};
    return all;
}

QString chipText(Chip chip) {
    switch (chip) {
        case Chip::all: return QStringLiteral("All");
        case Chip::unreviewed: return QStringLiteral("Unreviewed");
        case Chip::favorites: return QStringLiteral("Favorites");
        case Chip::selected: return QStringLiteral("Selected");
        case Chip::speech: return QStringLiteral("Speech");
        case Chip::subclips: return QStringLiteral("Subclips");
        case Chip::showRejects: return QStringLiteral("Show rejects");
    }
    // Reached only by a value outside the cases; with no default in the switch, a compiler can
    // warn when a new chip lacks one.
    return {};
}

bool isChipActive(const ReviewState& state, Chip chip) {
    switch (chip) {
        case Chip::all: return state.isUnfiltered();
        case Chip::unreviewed: return state.unreviewedOnly();
        case Chip::favorites: return state.favoritesOnly();
        case Chip::selected: return state.selectedOnly();
        case Chip::speech: return state.speechOnly();
        case Chip::subclips: return state.subclipsView();
        case Chip::showRejects: return state.includeRejects();
    }
    return false;
}

void clickChip(ReviewState& state, Chip chip) {
    switch (chip) {
        // This chip only clears: clicking it while it is active does not switch it off, whereas
        // the others flip their own setting.
        case Chip::all: state.clearFilters(); return;
        case Chip::unreviewed: state.setUnreviewedOnly(!state.unreviewedOnly()); return;
        case Chip::favorites: state.setFavoritesOnly(!state.favoritesOnly()); return;
        case Chip::selected: state.setSelectedOnly(!state.selectedOnly()); return;
        case Chip::speech: state.setSpeechOnly(!state.speechOnly()); return;
        case Chip::subclips: state.setSubclipsView(!state.subclipsView()); return;
        case Chip::showRejects: state.setIncludeRejects(!state.includeRejects()); return;
    }
}

QString ratingLabel(RatingFilter filter) {
    switch (filter.kind) {
        case RatingFilter::Kind::off: return QStringLiteral("Rating");
        case RatingFilter::Kind::fiveOnly: return QStringLiteral("5★");
        // n is read for a threshold alone: 3 gives "3★+".
        case RatingFilter::Kind::threshold: return QString::number(filter.n) + QStringLiteral("★+");
    }
    return {};
}

bool isRatingActive(RatingFilter filter) { return filter.kind != RatingFilter::Kind::off; }

// The second entry has neither text nor filter, so a caller must test the filter before using it.
const std::vector<RatingEntry>& ratingEntries() {
    static const std::vector<RatingEntry> entries{
        {QStringLiteral("Off"), RatingFilter::off()},
        {QString(), std::nullopt},
        {QStringLiteral("1★+"), RatingFilter::threshold(1)},
        {QStringLiteral("2★+"), RatingFilter::threshold(2)},
        {QStringLiteral("3★+"), RatingFilter::threshold(3)},
        {QStringLiteral("4★+"), RatingFilter::threshold(4)},
        {QStringLiteral("5★ only"), RatingFilter::fiveOnly()},
    };
    return entries;
}

QString sortTitle(ClipSort sort) {
    switch (sort) {
        case ClipSort::filename: return QStringLiteral("Filename");
        case ClipSort::imported: return QStringLiteral("Imported");
        case ClipSort::rating: return QStringLiteral("Rating");
        case ClipSort::duration: return QStringLiteral("Duration");
    }
    return {};
}

QString sortLabel(ClipSort sort) { return QStringLiteral("Sort: ") + sortTitle(sort); }

const std::vector<ClipSort>& sortOrders() {
    // Taken once from the enum's string table, in that table's order, so a sort added there
    // appears here by itself. It still needs a case in sortTitle(), or its title is empty and
    // sortLabel() gives just "Sort: ".
    static const std::vector<ClipSort> orders = [] {
        std::vector<ClipSort> all;
        for (const auto& [sort, name] : EnumStrings<ClipSort>::table) all.push_back(sort);
        return all;
    }();
    return orders;
}

QString countText(int visibleCount, int totalCount, bool isUnfiltered) {
    // Tested first, so an empty list reads the same with filters on or off, never "0 of 0
    // visible".
    if (totalCount == 0) return QStringLiteral("No clips yet");
    // With 12 clips of which 10 are visible, this gives "12 clips, 2 hidden" when unfiltered and
    // "10 of 12 visible" otherwise.
    if (isUnfiltered) {
        const QString clips =
            QString::number(totalCount) + (totalCount == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips"));
        // Without filters the list still leaves rejected clips out; the count says so rather than
        // naming more clips than there are rows.
        if (visibleCount < totalCount) return clips + QStringLiteral(", %1 hidden").arg(totalCount - visibleCount);
        return clips;
    }
    return QStringLiteral("%1 of %2 visible").arg(visibleCount).arg(totalCount);
}

bool showsClearSearch(const std::string& searchQuery) { return !searchQuery.empty(); }

// Goes by the visible count, so the buttons also disappear when filters hide every clip.
bool showsBulkButtons(int visibleCount) { return visibleCount >= 1; }

}  // namespace dorvik::filter_bar
