/*
 * Runs ClipFilter over small hand-made lists and compares the file names that remain, so both the
 * choice of clips and their order count. Clip tests go through filteredVideos on a ClipList;
 * subclip tests call passes with a subclip and its parent, since a subclip takes some marks from
 * the parent. Most cases sit in tables that pair settings with the expected result, and the case
 * name or query is printed when one fails. The rest cover how the search text is normalised and
 * how RatingFilter values compare and hash.
 */
#include "review/ClipFilter.h"

#include "ReviewTestClips.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using review_test::clip;
using review_test::fileNames;
using review_test::subclip;
using Names = std::vector<std::string>;

// One clip per review mark, so each filter's effect shows as which names stay.
ClipList markedClips() {
    // Neither a rating nor a speech mark is set here, so this clip stands for "unrated" and for
    // "speech not known".
    VideoItem plain = clip("plain.mov");
    VideoItem rejected = clip("rejected.mov", 5);
    // Also a favourite, five stars and with a subclip to search for, so it would match those
    // filters on its own. Where such a case leaves it out, the rejection alone is the reason.
    rejected.rejected = true;
    rejected.favorite = true;
    rejected.subclips.push_back(subclip("rejected take"));
    VideoItem reviewed = clip("reviewed.mov", 3);
    reviewed.reviewed = true;
    VideoItem favorite = clip("favorite.mov", 4);
    favorite.favorite = true;
    VideoItem select = clip("select.mov", 1);
    select.selectedForExport = true;
    VideoItem speech = clip("speech.mov", 5);
    speech.hasSpeech = true;
    VideoItem silent = clip("silent.mov");
    // An explicit false, unlike the unset mark of plain.mov; the speech filter has to drop both.
    silent.hasSpeech = false;
    return ClipList({plain, rejected, reviewed, favorite, select, speech, silent});
}

// Filters may only drop clips, never reorder them: the expected names follow the order in
// markedClips. Rejection is tested on top of the other filters, so a rejected favourite needs both
// favoritesOnly and includeRejects to show.
TEST(ClipFilter, EachFilterKeepsItsClipsInInputOrder) {
    struct Case {
        const char* name;
        ReviewFilterSettings settings;
        Names kept;
    };
    // Starts from default settings and lets the case change them, so a case states only what
    // differs from the defaults.
    const auto with = [](auto set) {
        ReviewFilterSettings s;
        set(s);
        return s;
    };
    const Case cases[] = {
        {"no filter hides only rejects", {},
         {"plain.mov", "reviewed.mov", "favorite.mov", "select.mov", "speech.mov", "silent.mov"}},
        {"include rejects", with([](auto& s) { s.includeRejects = true; }),
         {"plain.mov", "rejected.mov", "reviewed.mov", "favorite.mov", "select.mov", "speech.mov", "silent.mov"}},
        {"unreviewed only", with([](auto& s) { s.unreviewedOnly = true; }),
         {"plain.mov", "favorite.mov", "select.mov", "speech.mov", "silent.mov"}},
        {"favourites only: a rejected favourite stays hidden", with([](auto& s) { s.favoritesOnly = true; }),
         {"favorite.mov"}},
        {"favourites with rejects", with([](auto& s) { s.favoritesOnly = s.includeRejects = true; }),
         {"rejected.mov", "favorite.mov"}},
        {"selected only", with([](auto& s) { s.selectedOnly = true; }), {"select.mov"}},
        {"speech only drops absent and false", with([](auto& s) { s.speechOnly = true; }), {"speech.mov"}},
        {"at least 3 stars", with([](auto& s) { s.rating = RatingFilter::threshold(3); }),
         {"reviewed.mov", "favorite.mov", "speech.mov"}},
        {"at least 1 star drops only the unrated", with([](auto& s) { s.rating = RatingFilter::threshold(1); }),
         {"reviewed.mov", "favorite.mov", "select.mov", "speech.mov"}},
        {"five only", with([](auto& s) { s.rating = RatingFilter::fiveOnly(); }), {"speech.mov"}},
        {"five only with rejects",
         with([](auto& s) {
             // Two clips have five stars, rejected.mov and speech.mov. With rejects included both
             // stay, and rejected.mov comes first because it does in the list.
             s.rating = RatingFilter::fiveOnly();
             s.includeRejects = true;
         }),
         {"rejected.mov", "speech.mov"}},
        {"a rejected clip found by its subclip stays hidden", with([](auto& s) { s.searchQuery = "take"; }), {}},
    };
    const ClipList clips = markedClips();
    for (const Case& c : cases) EXPECT_EQ(fileNames(ClipFilter(c.settings).filteredVideos(clips)), c.kept) << c.name;
}

// The result must hold pointers to the list's own clips, not copies, so addresses are compared.
// Index 0 is plain.mov, which passes the default filter and is therefore also first in the result.
// The ASSERT keeps front() from being called on an empty vector.
TEST(ClipFilter, KeptClipsShareTheListsValues) {
    const ClipList clips = markedClips();
    const auto kept = ClipFilter({}).filteredVideos(clips);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().get(), clips.shared(0).get());
}

// The first five clips each carry the word "beach" in a different place: file name, tag, subclip
// name, notes and subclip notes. The letter case varies too, so one query has to reach every field
// without regard to case.
TEST(ClipFilter, SearchIsTrimmedCaseBlindAndReachesTagsNotesAndSubclips) {
    VideoItem named = clip("C0042_beach.mov");
    VideoItem tagged = clip("tagged.mov");
    tagged.tags = {"city", "BEACH"};
    VideoItem bySubclip = clip("by-subclip.mov");
    // The match is in the second subclip, so looking at the first alone would miss it.
    bySubclip.subclips = {subclip("intro"), subclip("beach walk")};
    VideoItem byNotes = clip("by-notes.mov");
    byNotes.notes = "Sunset at the Beach";
    VideoItem bySubclipNotes = clip("by-subclip-notes.mov");
    // Made without a name, so the search must cope with the missing value and still go on to the
    // notes.
    bySubclipNotes.subclips = {subclip(std::nullopt)};
    bySubclipNotes.subclips[0].notes = "gulls over the BEACH";
    VideoItem other = clip("other.mov");
    other.tags = {"city"};
    VideoItem accented = clip("\xC3\x89t\xC3\xA9 plage.mov");  // "Été plage", composed
    const ClipList clips({named, tagged, bySubclip, byNotes, bySubclipNotes, other, accented});

    struct Case {
        std::string query;
        Names kept;
    };
    // Expected names are in list order, whichever field matched. The table also tries a query
    // longer than the name it starts with, which must find nothing: the field has to contain the
    // query, not the reverse.
    const Names beach{"C0042_beach.mov", "tagged.mov", "by-subclip.mov", "by-notes.mov", "by-subclip-notes.mov"};
    const Names all{"C0042_beach.mov", "tagged.mov",         "by-subclip.mov", "by-notes.mov", "by-subclip-notes.mov",
                    "other.mov",       accented.fileName};
    const Case cases[] = {
        {"  Beach ", beach},
        {"beach", beach},
        {" \n\t\r ", all},  // only white space is no search
        {"", all},
        {"walk", {"by-subclip.mov"}},
        {"\xC3\x89T\xC3\x89", {accented.fileName}},     // upper case, composed
        {"e\xCC\x81te\xCC\x81", {accented.fileName}},   // lower case, decomposed
        {"PLAGE", {accented.fileName}},                 // ASCII query in a non-ASCII name
        {"cafe", {}},
        {"C0042_beach.mov and more", {}},
    };
    for (const Case& c : cases) {
        ReviewFilterSettings settings;
        settings.searchQuery = c.query;
        EXPECT_EQ(fileNames(ClipFilter(settings).filteredVideos(clips)), c.kept) << c.query;
    }
}

// Normalising strips outer white space, lowers the case and composes accents, while the space
// inside "Beach Walk" stays.
TEST(ClipFilter, QueryIsNormalisedOnce) {
    EXPECT_EQ(ClipFilter::normalizedQuery("\n  Beach Walk \t"), "beach walk");
    // Mixed input: E followed by a combining accent, then T, then a composed É. Both accented
    // letters come out as the same two bytes, C3 A9, which is what lets either spelling match.
    EXPECT_EQ(ClipFilter::normalizedQuery("E\xCC\x81T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    ReviewFilterSettings settings;
    settings.searchQuery = "  Beach ";
    // The filter holds the query already normalised, so it need not be worked out again for each
    // clip.
    EXPECT_EQ(ClipFilter(settings).query(), "beach");
}

// Rejected, reviewed and speech marks come from the parent; favourite and export selection come
// from the subclip alone. A subclip's own rating wins over the parent's, which counts only when
// the subclip has none. Search covers the subclip's own text and the parent's name and tags.
TEST(ClipFilter, SubclipsTakeMarksFromThemselvesOrTheirParent) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they work by
        // changing the three objects passed by reference.
        void (*setup)(ReviewFilterSettings&, VideoItem& parent, Subclip& sub);
        bool passes;
    };
    const Case cases[] = {
        {"plain subclip, no filter", [](auto&, auto&, auto&) {}, true},
        {"rejected parent", [](auto&, auto& p, auto&) { p.rejected = true; }, false},
        {"rejected parent with rejects included",
         [](auto& s, auto& p, auto&) { p.rejected = s.includeRejects = true; }, true},
        {"rejected parent, favourite subclip, favourites only",
         [](auto& s, auto& p, auto& sub) { p.rejected = sub.favorite = s.favoritesOnly = true; }, false},
        {"reviewed parent, unreviewed only", [](auto& s, auto& p, auto&) { p.reviewed = s.unreviewedOnly = true; },
         false},
        {"favourite subclip under a plain parent", [](auto& s, auto&, auto& sub) { sub.favorite = s.favoritesOnly = true; },
         true},
        {"plain subclip under a favourite parent", [](auto& s, auto& p, auto&) { p.favorite = s.favoritesOnly = true; },
         false},
        {"selected subclip", [](auto& s, auto&, auto& sub) { sub.selectedForExport = s.selectedOnly = true; }, true},
        {"subclip not selected under a selected parent",
         [](auto& s, auto& p, auto&) { p.selectedForExport = s.selectedOnly = true; }, false},
        {"parent without speech mark", [](auto& s, auto&, auto&) { s.speechOnly = true; }, false},
        {"parent with speech", [](auto& s, auto& p, auto&) { p.hasSpeech = s.speechOnly = true; }, true},
        {"unrated subclip under a five-star parent, five only",
         [](auto& s, auto& p, auto&) {
             // The subclip's rating stays unset, so the parent's 5 is used.
             p.rating = 5;
             s.rating = RatingFilter::fiveOnly();
         },
         true},
        {"two-star subclip under a five-star parent, five only",
         [](auto& s, auto& p, auto& sub) {
             p.rating = 5;
             // The subclip's own 2 hides the parent's 5, so five only fails.
             sub.rating = 2;
             s.rating = RatingFilter::fiveOnly();
         },
         false},
        {"four-star subclip under an unrated parent, at least 3",
         [](auto& s, auto&, auto& sub) {
             // 4 is at least 3, and the parent's missing rating does not matter.
             sub.rating = 4;
             s.rating = RatingFilter::threshold(3);
         },
         true},
        {"search finds the parent's name", [](auto& s, auto&, auto&) { s.searchQuery = "PARENT"; }, true},
        {"search finds the parent's tag",
         [](auto& s, auto& p, auto&) {
             p.tags = {"Harbour"};
             s.searchQuery = "harb";
         },
         true},
        {"search finds the subclip's notes",
         [](auto& s, auto&, auto& sub) {
             sub.notes = "Wide shot";
             s.searchQuery = "wide";
         },
         true},
        {"search ignores the parent's other subclips",
         [](auto& s, auto& p, auto&) {
             // The subclip under test is not in this list; its own name is "own take". A sibling's
             // name may find the parent clip, but must not let this subclip through.
             p.subclips.push_back(subclip("sibling"));
             s.searchQuery = "sibling";
         },
         false},
    };
    for (const Case& c : cases) {
        // Settings, parent and subclip are made anew for each case, since setup changes them and
        // marks would otherwise leak into the next case.
        ReviewFilterSettings settings;
        VideoItem parent = clip("parent.mov");
        Subclip sub = subclip("own take");
        c.setup(settings, parent, sub);
        EXPECT_EQ(ClipFilter(settings).passes(sub, parent), c.passes) << c.name;
    }
}

// The kind of filter counts as well as the number: threshold(5) is not fiveOnly, and threshold(0)
// is not off.
TEST(RatingFilter, EqualWhenSameCaseAndThreshold) {
    EXPECT_EQ(RatingFilter::threshold(3), RatingFilter::threshold(3));
    EXPECT_NE(RatingFilter::threshold(3), RatingFilter::threshold(4));
    EXPECT_NE(RatingFilter::threshold(5), RatingFilter::fiveOnly());
    EXPECT_NE(RatingFilter::off(), RatingFilter::threshold(0));
    const std::hash<RatingFilter> hash;
    // Equal values must hash alike. Nothing is asked of unequal ones, because a hash may collide.
    EXPECT_EQ(hash(RatingFilter::threshold(2)), hash(RatingFilter::threshold(2)));
}

}  // namespace
}  // namespace dorvik
