/*
 * Tests the defaults of ReviewState, its change signals, clearFilters and the clip lists it
 * derives. A table pairs each property's signal with two writes of one value; two tests loop over
 * it with a spy on every signal, so a setter that wakes another property's signal is caught as
 * well as one that stays silent. The table's filter flag separates the properties that
 * clearFilters resets from those it must leave alone. The other tests set up their own state and
 * compare exact counts or lists.
 */
#include "review/ReviewState.h"

#include "ReviewTestClips.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

using review_test::clip;
using review_test::fileNames;

TEST(ReviewState, StartsInReviewWithNothingFilteredOrSelected) {
    const ReviewState state;
    EXPECT_EQ(state.dorvikMode(), DorvikMode::review);
    EXPECT_FALSE(state.selectedVideoId());
    EXPECT_FALSE(state.unreviewedOnly() || state.favoritesOnly() || state.selectedOnly() || state.subclipsView() ||
                 state.speechOnly() || state.includeRejects() || state.useLargeThumbnails());
    EXPECT_EQ(state.ratingFilter(), RatingFilter::off());
    EXPECT_EQ(state.searchQuery(), "");
    EXPECT_EQ(state.sort(), ReviewState::Sort::filename);
    EXPECT_TRUE(state.isUnfiltered());
}

// Each property: its signal, a write of a new value and a write of a value equal to it.
struct Property {
    const char* name;
    void (ReviewState::*signal)();
    std::function<void(ReviewState&)> change;
    std::function<void(ReviewState&)> same;
    bool filters;  // plays a part in isUnfiltered
};

// Rows lean on a new state's defaults: change must write something other than the default, or no
// signal comes and the counts fail. A property without a row here is covered by neither loop.
std::vector<Property> properties() {
    using S = ReviewState;
    return {
        {"dorvikMode", &S::dorvikModeChanged, [](S& s) { s.setDorvikMode(DorvikMode::color); },
         [](S& s) { s.setDorvikMode(DorvikMode::color); }, false},
        {"selectedVideoId", &S::selectedVideoIdChanged, [](S& s) { s.setSelectedVideoId("A"); },
         [](S& s) { s.setSelectedVideoId(std::string("A")); }, false},
        {"unreviewedOnly", &S::unreviewedOnlyChanged, [](S& s) { s.setUnreviewedOnly(true); },
         [](S& s) { s.setUnreviewedOnly(true); }, true},
        {"favoritesOnly", &S::favoritesOnlyChanged, [](S& s) { s.setFavoritesOnly(true); },
         [](S& s) { s.setFavoritesOnly(true); }, true},
        {"selectedOnly", &S::selectedOnlyChanged, [](S& s) { s.setSelectedOnly(true); },
         [](S& s) { s.setSelectedOnly(true); }, true},
        {"subclipsView", &S::subclipsViewChanged, [](S& s) { s.setSubclipsView(true); },
         [](S& s) { s.setSubclipsView(true); }, true},
        {"speechOnly", &S::speechOnlyChanged, [](S& s) { s.setSpeechOnly(true); }, [](S& s) { s.setSpeechOnly(true); },
         true},
        {"includeRejects", &S::includeRejectsChanged, [](S& s) { s.setIncludeRejects(true); },
         [](S& s) { s.setIncludeRejects(true); }, true},
        {"ratingFilter", &S::ratingFilterChanged, [](S& s) { s.setRatingFilter(RatingFilter::threshold(3)); },
         [](S& s) { s.setRatingFilter(RatingFilter::threshold(3)); }, true},
        {"searchQuery", &S::searchQueryChanged, [](S& s) { s.setSearchQuery("beach"); },
         [](S& s) { s.setSearchQuery("beach"); }, true},
        {"sort", &S::sortChanged, [](S& s) { s.setSort(ReviewState::Sort::rating); },
         [](S& s) { s.setSort(ReviewState::Sort::rating); }, false},
        {"useLargeThumbnails", &S::useLargeThumbnailsChanged, [](S& s) { s.setUseLargeThumbnails(true); },
         [](S& s) { s.setUseLargeThumbnails(true); }, false},
    };
}

TEST(ReviewState, EachSetterNotifiesOnlyItsOwnSignalAndOnlyOnChange) {
    const auto all = properties();
    for (const Property& p : all) {
        // A new state for each row, because a filter set by an earlier row would keep isUnfiltered
        // false for later ones such as sort, which must leave it true.
        ReviewState state;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Property& q : all) spies.push_back(std::make_unique<QSignalSpy>(&state, q.signal));
        p.change(state);
        p.same(state);
        // The two writes together give one emission on the row's own signal and none elsewhere:
        // for searchQuery the first "beach" counts, the second is equal and stays silent.
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(spies[i]->count(), all[i].signal == p.signal ? 1 : 0) << p.name << " woke " << all[i].name;
        EXPECT_EQ(state.isUnfiltered(), !p.filters) << p.name;
    }
}

TEST(ReviewState, SelectionAndRatingCompareByValue) {
    ReviewState state;
    QSignalSpy selection(&state, &ReviewState::selectedVideoIdChanged);
    QSignalSpy rating(&state, &ReviewState::ratingFilterChanged);
    // A new state has no selection, so this write changes nothing; the next three go to A, to B
    // and back to none, which makes 3.
    state.setSelectedVideoId(std::nullopt);
    state.setSelectedVideoId("A");
    state.setSelectedVideoId("B");
    state.setSelectedVideoId(std::nullopt);
    EXPECT_EQ(selection.count(), 3);
    // Four writes, three changes: thresholds 3 and 4 differ only in their number, while the second
    // fiveOnly equals the first.
    state.setRatingFilter(RatingFilter::threshold(3));
    state.setRatingFilter(RatingFilter::threshold(4));
    state.setRatingFilter(RatingFilter::fiveOnly());
    state.setRatingFilter(RatingFilter::fiveOnly());
    EXPECT_EQ(rating.count(), 3);
}

TEST(ReviewState, WhiteSpaceSearchLeavesItUnfiltered) {
    ReviewState state;
    // A query of nothing but white space counts as no query; one letter among spaces is enough to
    // filter.
    state.setSearchQuery(" \n\t ");
    EXPECT_TRUE(state.isUnfiltered());
    state.setSearchQuery(" x ");
    EXPECT_FALSE(state.isUnfiltered());
}

TEST(ReviewState, ClearFiltersResetsFiltersOnlyAndWakesOnlyWhatChanged) {
    ReviewState state;
    const auto all = properties();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Property& q : all) spies.push_back(std::make_unique<QSignalSpy>(&state, q.signal));
    state.clearFilters();
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(spies[i]->count(), 0) << all[i].name;

    for (const Property& p : all) p.change(state);
    // Each spy holds one emission from the writes above; dropping them leaves the counts below to
    // clearFilters alone.
    for (auto& spy : spies) spy->clear();
    state.clearFilters();
    EXPECT_TRUE(state.isUnfiltered());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(spies[i]->count(), all[i].filters ? 1 : 0) << all[i].name;
    EXPECT_EQ(state.dorvikMode(), DorvikMode::color);
    EXPECT_EQ(state.selectedVideoId(), "A");
    EXPECT_EQ(state.sort(), ReviewState::Sort::rating);
    EXPECT_TRUE(state.useLargeThumbnails());
}

TEST(ReviewState, ListsFollowTheCurrentFiltersAndSort) {
    VideoItem rated = clip("b.mov", 4);
    VideoItem rejected = clip("a.mov", 5);
    rejected.rejected = true;
    VideoItem plain = clip("c.mov", 0);
    plain.subclips.push_back(review_test::subclip("beach"));
    const ClipList clips({rated, rejected, plain});

    ReviewState state;
    // Filtering comes first and sorting takes its result: the rejected a.mov drops out, then the
    // default filename order puts b.mov ahead of c.mov.
    EXPECT_EQ(fileNames(state.sortedVideos(state.filteredVideos(clips))), (std::vector<std::string>{"b.mov", "c.mov"}));
    state.setIncludeRejects(true);
    state.setSort(ReviewState::Sort::rating);
    EXPECT_EQ(fileNames(state.sortedVideos(state.filteredVideos(clips))),
              (std::vector<std::string>{"a.mov", "b.mov", "c.mov"}));
    // No file name holds the word; c.mov is found through its subclip's label "beach", whatever
    // the leading space and the capitals.
    state.setSearchQuery(" BEACH");
    EXPECT_EQ(fileNames(state.filteredVideos(clips)), (std::vector<std::string>{"c.mov"}));
    EXPECT_TRUE(state.subclipPassesFilters(plain.subclips[0], plain));
    // Filters add up: the subclip still matches the search, but nothing here made it or its clip a
    // favorite.
    state.setFavoritesOnly(true);
    EXPECT_FALSE(state.subclipPassesFilters(plain.subclips[0], plain));
}

}  // namespace
}  // namespace dorvik
