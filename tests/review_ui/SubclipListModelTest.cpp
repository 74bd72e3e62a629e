/*
 * Checks the rules behind a clip's subclip list: row order, header count, the active row, star
 * clicks, label editing and the delete tooltip. Everything runs on plain values, with no store or
 * widget involved. The sort is tested by itself first, then through the rows function, which must
 * give sorted rows while leaving the clip's stored order alone.
 */
#include "review_ui/SubclipListModel.h"
#include "review/SubclipSort.h"

#include <gtest/gtest.h>

using namespace dorvik;

namespace {

Subclip made(std::string id, int64_t creationIndex) {
    Subclip s;
    s.id = std::move(id);
    s.creationIndex = creationIndex;
    return s;
}

// Reduces subclips to their ids, so that an order can be compared and a failure prints readable
// text.
std::vector<std::string> ids(const std::vector<Subclip>& subclips) {
    std::vector<std::string> out;
    for (const Subclip& s : subclips) out.push_back(s.id);
    return out;
}

}  // namespace

// Equal creation indexes must keep their stored order, so the sort has to be stable: the three
// ties at index 1 stay 1, 2, 3 and move ahead of index 2 as a block.
TEST(SubclipSort, ByCreationIndexKeepingTiesInStoredOrder) {
    const struct {
        std::vector<Subclip> stored;
        std::vector<std::string> sorted;
    } cases[] = {
        {{made("c", 3), made("a", 1), made("b", 2)}, {"a", "b", "c"}},
        {{made("second", 2), made("tie-1", 1), made("tie-2", 1), made("tie-3", 1)}, {"tie-1", "tie-2", "tie-3", "second"}},
        {{}, {}},
    };
    // Each case is taken by value because the sort works in place and the table is const.
    for (auto c : cases) {
        sortSubclipsByCreationIndex(c.stored);
        EXPECT_EQ(ids(c.stored), c.sorted);
    }
}

TEST(SubclipList, RowsAreASortedCopyAndTheHeaderCountsThemAll) {
    VideoItem clip;
    clip.subclips = {made("c", 3), made("a", 1), made("b", 2)};
    EXPECT_EQ(ids(subclip_list::rows(clip)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(clip.subclips), (std::vector<std::string>{"c", "a", "b"})) << "the clip's own order is untouched";
    EXPECT_EQ(subclip_list::countText(clip), "3");
    EXPECT_EQ(subclip_list::countText(VideoItem{}), "0");
}

TEST(SubclipList, OnlyTheRowWithTheCallersIdIsActive) {
    const Subclip s = made("A1", 1);
    // With no active id no row is active, and an id that matches no subclip is not an error.
    EXPECT_FALSE(subclip_list::isActive(std::nullopt, s));
    EXPECT_FALSE(subclip_list::isActive(std::string("nobody"), s));
    EXPECT_TRUE(subclip_list::isActive(std::string("A1"), s));
}

TEST(SubclipList, AStarSetsItsRatingOrClearsTheCurrentOne) {
    // Clicking the star equal to the current rating clears it, so 3 then 3 gives 0. A different
    // star, higher or lower, becomes the new rating.
    const struct {
        int64_t rating;
        int star;
        int64_t after;
    } cases[] = {{3, 3, 0}, {3, 5, 5}, {3, 1, 1}, {0, 1, 1}, {5, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(subclip_list::ratingAfterStar(c.rating, c.star), c.after) << c.rating << " star " << c.star;
    std::vector<bool> lit;
    // Stars count from 1 and are lit up to and including the rating, so a rating of 3 lights 1, 2
    // and 3.
    for (int star = 1; star <= 5; ++star) lit.push_back(subclip_list::starLit(star, 3));
    EXPECT_EQ(lit, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(subclip_list::unlitStarOpacity(false), 0.55);
    EXPECT_EQ(subclip_list::unlitStarOpacity(true), 0.9);
}

TEST(SubclipList, ACommittedLabelIsTrimmedAndBlanksRemoveIt) {
    // Only the outer whitespace goes, tabs and line ends included; the double space inside "Two
    // words" stays. A draft with nothing left becomes nullopt rather than an empty label, which
    // brings the numbered name back into use.
    const struct {
        const char* draft;
        std::optional<std::string> label;
    } cases[] = {
        {"  Interview  ", "Interview"},
        {"\n\tB-roll\r\n", "B-roll"},
        {"Two  words", "Two  words"},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(subclip_list::committedLabel(c.draft), c.label) << c.draft;
    EXPECT_EQ(subclip_list::placeholder(made("x", 4)), "Subclip 4");
}

TEST(SubclipList, DeleteToolTipDoesNotClaimTheDeletionIsFinal) {
    // Deleting a subclip is one undoable store edit.
    EXPECT_EQ(std::string(subclip_list::kDeleteToolTip).find("no undo"), std::string::npos);
    EXPECT_STREQ(subclip_list::kDeleteToolTip, "Delete subclip (can be undone)");
}
