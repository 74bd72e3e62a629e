/*
 * Sorts lists of clips with sortedVideos and compares the resulting order, including which of two
 * equal clips comes first. Sorting by name can be handed a FileNameSortKeys, which keeps collation
 * keys between sorts; the order must be the same with or without it. That store is also tested
 * alone, against text::localizedSortKey, for keys that stay in place until a trim. The names of
 * the ClipSort values are checked in both directions.
 */
#include "review/ClipSort.h"

#include "platform/base/Text.h"
#include "review/FileNameSortKeys.h"

#include "ReviewTestClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {
namespace {

using review_test::clip;
using review_test::fileNames;
using Names = std::vector<std::string>;

// Takes the clips by value and moves each into its own shared pointer, so a caller can pass the
// same input again for another sort.
std::vector<ClipList::Ptr> shared(std::vector<VideoItem> clips) {
    std::vector<ClipList::Ptr> out;
    for (auto& c : clips) out.push_back(std::make_shared<VideoItem>(std::move(c)));
    return out;
}

VideoItem timed(const std::string& name, int createdOffset, double seconds) {
    VideoItem c = clip(name);
    c.createdAt = test::sampleDate(createdOffset);
    c.durationSeconds = seconds;
    return c;
}

// Names sort without regard to case and with digits read as numbers, so clip2 comes before clip10.
// Rating, import date and duration run from highest to lowest, and ties such as the two four-star
// clips keep their input order.
TEST(ClipSort, EachOrderIsStable) {
    struct Case {
        ClipSort sort;
        std::vector<VideoItem> input;
        Names sorted;
    };
    const Case cases[] = {
        {ClipSort::filename,
         {clip("clip10.mov"), clip("a010.mov"), clip("clip2.mov"), clip("A002.mov")},
         {"A002.mov", "a010.mov", "clip2.mov", "clip10.mov"}},
        {ClipSort::filename, {clip("B.mov"), clip("b.mov"), clip("a.mov")}, {"a.mov", "B.mov", "b.mov"}},
        {ClipSort::rating,
         {clip("first4.mov", 4), clip("zero.mov", 0), clip("five.mov", 5), clip("second4.mov", 4)},
         {"five.mov", "first4.mov", "second4.mov", "zero.mov"}},
        {ClipSort::imported,
         {timed("old.mov", 0, 0), timed("new.mov", 90, 0), timed("mid-a.mov", 30, 0), timed("mid-b.mov", 30, 0)},
         {"new.mov", "mid-a.mov", "mid-b.mov", "old.mov"}},
        {ClipSort::duration,
         {timed("short.mov", 0, 1.5), timed("long-a.mov", 0, 60), timed("long-b.mov", 0, 60), timed("none.mov", 0, 0)},
         {"long-a.mov", "long-b.mov", "short.mov", "none.mov"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNames(sortedVideos(shared(c.input), c.sort)), c.sorted) << toString(c.sort);
    // An empty list is valid input for every order.
    for (const ClipSort sort : allValues<ClipSort>()) EXPECT_TRUE(sortedVideos({}, sort).empty());
}

// A long list, shuffled, with names that repeat and names whose keys outgrow a short buffer: by name it is the
// collator's order with equal names in input order, with keys made for the sort or kept between sorts.
TEST(ClipSort, ALongListByNameIsTheCollatorsStableOrder) {
    std::vector<VideoItem> input;
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 1000, so each run of 1000 steps gives every n from 0 to 999
        // once, in scattered order: 0, 919, 838 and so on. Over 3000 steps each name therefore
        // occurs three times.
        const int n = (i * 7919) % 1000;
        VideoItem c = clip((n % 3 ? "Clip " : "clip ") + std::to_string(n) + (n % 50 ? "" : std::string(90, 'x')) + ".mov");
        // The id is the input position, the only thing that tells clips of the same name apart and
        // so shows whether the sort was stable.
        c.id = std::to_string(i);
        input.push_back(std::move(c));
    }
    std::vector<VideoItem> expected = input;
    std::stable_sort(expected.begin(), expected.end(), [](const VideoItem& a, const VideoItem& b) {
        return text::localizedStandardCompare(a.fileName, b.fileName) < 0;
    });
    Names expectedIds;
    for (const VideoItem& c : expected) expectedIds.push_back(c.id);
    const auto ids = [](const std::vector<ClipList::Ptr>& clips) {
        Names out;
        for (const auto& c : clips) out.push_back(c->id);
        return out;
    };
    FileNameSortKeys keys;
    EXPECT_EQ(ids(sortedVideos(shared(input), ClipSort::filename)), expectedIds);
    EXPECT_EQ(ids(sortedVideos(shared(input), ClipSort::filename, &keys)), expectedIds);  // keys made
    EXPECT_EQ(ids(sortedVideos(shared(input), ClipSort::filename, &keys)), expectedIds);  // keys kept
}

TEST(ClipSort, ReadsOnlyItsFourNames) {
    EXPECT_EQ(allValues<ClipSort>(),
              (std::array{ClipSort::filename, ClipSort::imported, ClipSort::rating, ClipSort::duration}));
    for (const ClipSort sort : allValues<ClipSort>()) EXPECT_EQ(enumFromString<ClipSort>(toString(sort)), sort);
    // Reading is exact: a capital, a leading space, an extra letter or an empty text is refused.
    for (const char* text : {"Filename", "name", "", " rating", "durations"})
        EXPECT_FALSE(enumFromString<ClipSort>(text)) << text;
}

// The keys kept between sorts: across several of the blocks that hold them, for a name larger than a block,
// and again after a trim forgot them.
TEST(FileNameSortKeys, KeepsTheCollatorsKeyOfEveryNameUntilTrimmed) {
    std::vector<std::string> names;
    // Numbers count down from 6000, so no name repeats and the store's size must equal the number
    // of names.
    for (int i = 0; i < 6000; ++i) names.push_back("Clip " + std::to_string(6000 - i) + (i % 2 ? ".mov" : ".MP4"));
    names.push_back(std::string(70 * 1024, 'x') + ".mov");
    names.push_back("\xC3\xA9t\xC3\xA9.mov");
    names.push_back("");
    FileNameSortKeys keys;
    // These views stay in use while thousands more keys are added, so the store must not move a
    // key it has handed out.
    std::vector<std::string_view> held;
    for (const std::string& name : names) held.push_back(keys.key(name));
    EXPECT_EQ(keys.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(held[i], text::localizedSortKey(names[i])) << names[i].substr(0, 20);
        // Looks the name up through a temporary copy, so the match has to be by content, not by
        // address.
        ASSERT_EQ(keys.key(std::string(names[i])).data(), held[i].data());  // kept, not made again
    }
    // A limit equal to the current size forgets nothing. Going over it, as with 10 below, drops
    // all keys rather than cutting down to 10, so the views in held must not be read after that.
    keys.trim(names.size());
    EXPECT_EQ(keys.size(), names.size());
    keys.trim(10);
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_EQ(keys.key(names[0]), text::localizedSortKey(names[0]));
}

}  // namespace
}  // namespace dorvik
