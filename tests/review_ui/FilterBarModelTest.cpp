/*
 * Checks the rules behind the filter bar: its texts, its menu entries, and how chip clicks read
 * and change a ReviewState. Texts and menus come from free functions and are compared with literal
 * tables, order included. The chip tests build a ReviewState, drive it through clickChip and its
 * setters, then ask isChipActive what would be lit. The "All" chip ties them together, as it must
 * go dark while a filter is on and light again once the last one is off.
 */
#include "review_ui/FilterBarModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

using namespace filter_bar;

// The wording depends on three inputs. A total of zero wins over the flag, so an empty list reads
// "No clips yet" either way. Unfiltered lists give the total and add the difference when some
// clips are missing: 8 visible of 9 reads "9 clips, 1 hidden". Filtered lists give both numbers,
// even when nothing is visible.
TEST(FilterBarModel, CountText) {
    struct Case {
        int visible, total;
        bool unfiltered;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, true, "No clips yet"},    {0, 0, false, "No clips yet"},      {1, 1, true, "1 clip"},
        {2, 2, true, "2 clips"},         {12, 12, true, "12 clips"},         {4, 12, false, "4 of 12 visible"},
        {3, 12, false, "3 of 12 visible"}, {0, 12, false, "0 of 12 visible"}, {5, 40, false, "5 of 40 visible"},
        // Unfiltered still hides rejected clips: the total says how many of them the list leaves out.
        {8, 9, true, "9 clips, 1 hidden"}, {7, 12, true, "12 clips, 5 hidden"}, {0, 1, true, "1 clip, 1 hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countText(c.visible, c.total, c.unfiltered), QString::fromUtf8(c.text))
            << c.visible << " " << c.total << " " << c.unfiltered;
}

// The button label and the menu text differ for the top rating: the label is "5★" while the menu
// says "5★ only". A threshold keeps its plus sign in both places, since it also admits higher
// ratings.
TEST(FilterBarModel, RatingLabelAndMenu) {
    struct Case {
        RatingFilter filter;
        const char* label;
        bool active;
    };
    const Case cases[] = {
        {RatingFilter::off(), "Rating", false},       {RatingFilter::threshold(1), "1★+", true},
        {RatingFilter::threshold(3), "3★+", true},    {RatingFilter::threshold(4), "4★+", true},
        {RatingFilter::fiveOnly(), "5★", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ratingLabel(c.filter), QString::fromUtf8(c.label));
        EXPECT_EQ(isRatingActive(c.filter), c.active) << c.label;
    }

    // Texts and values are gathered in one pass, so the same index in both lists means the same
    // menu entry.
    QStringList texts;
    std::vector<std::optional<RatingFilter>> values;
    for (const RatingEntry& e : ratingEntries()) {
        texts << e.text;
        values.push_back(e.value);
    }
    EXPECT_EQ(texts, QStringList({"Off", "", "1★+", "2★+", "3★+", "4★+", "5★ only"}));
    // Index 1 has an empty text and no value, so it offers no filter. "Off" carries
    // RatingFilter::off() instead of nullopt, which keeps switching the filter off distinct from
    // an entry that sets nothing.
    const std::vector<std::optional<RatingFilter>> expected{RatingFilter::off(),         std::nullopt,
                                                            RatingFilter::threshold(1), RatingFilter::threshold(2),
                                                            RatingFilter::threshold(3), RatingFilter::threshold(4),
                                                            RatingFilter::fiveOnly()};
    EXPECT_EQ(values, expected);
}

// Both lists are filled from sortOrders(), so a reordered sort order fails here even if the texts
// stay the same. The label is the title with "Sort: " in front.
TEST(FilterBarModel, SortMenuFollowsTheDeclarationOrder) {
    QStringList titles, labels;
    for (ClipSort s : sortOrders()) {
        titles << sortTitle(s);
        labels << sortLabel(s);
    }
    EXPECT_EQ(titles, QStringList({"Filename", "Imported", "Rating", "Duration"}));
    EXPECT_EQ(labels, QStringList({"Sort: Filename", "Sort: Imported", "Sort: Rating", "Sort: Duration"}));
}

// Pins the order of chips() as well as the wording, with "All" first.
TEST(FilterBarModel, ChipTextsInOrder) {
    QStringList texts;
    for (Chip c : chips()) texts << chipText(c);
    EXPECT_EQ(texts, QStringList({"All", "Unreviewed", "Favorites", "Selected", "Speech", "Subclips", "Show rejects"}));
}

// Every switch chip flips its own field on each click, notifying each time, and leaves "All" dark while on.
TEST(FilterBarModel, SwitchChipsToggleTheirFieldAndNotifyOnEveryClick) {
    using S = ReviewState;
    // Each row pairs a chip with the change signal and the getter of the same field, as member
    // pointers. A new switch chip needs a row here, with both pointers naming its own field.
    struct Case {
        Chip chip;
        void (S::*signal)();
        bool (S::*field)() const;
    };
    const Case cases[] = {
        {Chip::unreviewed, &S::unreviewedOnlyChanged, &S::unreviewedOnly},
        {Chip::favorites, &S::favoritesOnlyChanged, &S::favoritesOnly},
        {Chip::selected, &S::selectedOnlyChanged, &S::selectedOnly},
        {Chip::speech, &S::speechOnlyChanged, &S::speechOnly},
        {Chip::subclips, &S::subclipsViewChanged, &S::subclipsView},
        {Chip::showRejects, &S::includeRejectsChanged, &S::includeRejects},
    };
    for (const Case& c : cases) {
        // A fresh state for each chip keeps an earlier chip's filter from darkening "All". The spy
        // has to be attached before the first click, or the count at the end would miss it.
        ReviewState state;
        QSignalSpy spy(&state, c.signal);
        clickChip(state, c.chip);
        EXPECT_TRUE((state.*c.field)()) << chipText(c.chip).toStdString();
        EXPECT_TRUE(isChipActive(state, c.chip));
        EXPECT_FALSE(isChipActive(state, Chip::all));
        clickChip(state, c.chip);
        EXPECT_FALSE((state.*c.field)());
        EXPECT_TRUE(isChipActive(state, Chip::all));
        // One notification for switching on and one for switching off.
        EXPECT_EQ(spy.count(), 2);
    }
}

// Sets chips, a rating, a search text and a sort order together, so that one click on "All" has
// something of each kind to clear or, for the sort order, to leave alone.
TEST(FilterBarModel, AllClearsEveryFilterAndLeavesTheSubclipView) {
    ReviewState state;
    clickChip(state, Chip::favorites);
    clickChip(state, Chip::speech);
    clickChip(state, Chip::subclips);
    state.setRatingFilter(RatingFilter::threshold(3));
    state.setSearchQuery("beach");
    state.setSort(ClipSort::rating);
    // Chips are independent: two on together, and a click on one turns only that one off.
    EXPECT_TRUE(isChipActive(state, Chip::favorites) && isChipActive(state, Chip::speech));
    clickChip(state, Chip::speech);
    EXPECT_TRUE(isChipActive(state, Chip::favorites));
    EXPECT_FALSE(isChipActive(state, Chip::speech));

    clickChip(state, Chip::all);
    // Runs over chips() instead of naming the ones clicked, so a chip added later is also checked
    // to be dark after "All".
    for (Chip c : chips()) EXPECT_EQ(isChipActive(state, c), c == Chip::all) << chipText(c).toStdString();
    EXPECT_EQ(state.ratingFilter(), RatingFilter::off());
    EXPECT_EQ(state.searchQuery(), "");
    EXPECT_EQ(state.sort(), ClipSort::rating);  // the order is not a filter
}

// The two questions are answered from different views of the query. A single space does not count
// as a search, so "All" stays lit, but there is text in the field, so the clear button is still
// offered.
TEST(FilterBarModel, SearchOfSpacesKeepsAllLitButShowsTheClearButton) {
    struct Case {
        const char* query;
        bool allActive, clearShown;
    };
    const Case cases[] = {{"", true, false}, {" ", true, true}, {"sun", false, true}};
    for (const Case& c : cases) {
        ReviewState state;
        state.setSearchQuery(c.query);
        EXPECT_EQ(isChipActive(state, Chip::all), c.allActive) << '"' << c.query << '"';
        EXPECT_EQ(showsClearSearch(state.searchQuery()), c.clearShown) << '"' << c.query << '"';
    }
}

// The threshold lies between 0 and 1 visible items.
TEST(FilterBarModel, BulkButtonsNeedAVisibleItem) {
    EXPECT_FALSE(showsBulkButtons(0));
    EXPECT_TRUE(showsBulkButtons(1));
    EXPECT_TRUE(showsBulkButtons(40));
}

}  // namespace
}  // namespace dorvik
