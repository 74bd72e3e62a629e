/*
 * Covers edits to a project's clips: ratings, flags, notes, tags, rotation, grades, log formats
 * and bulk selects. A clip_edits function builds an edit from clip ids and values, and run applies
 * it to a Project, taking a time where the edit may record one and handing back the count of
 * changed clips for bulk edits. Much of what is checked is side effects: a rating, favourite or
 * select marks a clip reviewed, and losing the select clears its export time. Where a test needs a
 * state without these effects, it sets the fields directly through videos.edit.
 */
#include "store/ClipEdits.h"

#include "TestProjects.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

using namespace test;
namespace ce = clip_edits;

TEST(ClipEdits, ReviewedRuleMarksOnlyTouchedClipsAndNeverClears) {
    struct Case {
        const char* name;
        std::function<void(VideoItem&)> touch;
        bool reviewed;
    };
    const Case cases[] = {
        {"untouched", [](VideoItem&) {}, false},
        {"rating 1", [](VideoItem& c) { c.rating = 1; }, true},
        {"favourite", [](VideoItem& c) { c.favorite = true; }, true},
        {"select", [](VideoItem& c) { c.selectedForExport = true; }, true},
        {"reject", [](VideoItem& c) { c.rejected = true; }, true},
        {"subclip", [](VideoItem& c) { c.subclips.push_back(makeSubclip(c.id, "s1", 1)); }, true},
        {"notes and tags", [](VideoItem& c) { c.notes = "x"; c.tags = {"t"}; }, false},
    };
    for (const Case& c : cases) {
        VideoItem v = makeClip("c1");
        c.touch(v);
        v.markReviewedIfTouched(at(5));
        EXPECT_EQ(v.reviewed, c.reviewed) << c.name;
        // The time has to follow the flag: an untouched clip gets neither, a touched one gets
        // both.
        EXPECT_EQ(v.reviewedAt, c.reviewed ? std::optional(at(5)) : std::nullopt) << c.name;
    }
    VideoItem v = makeClip("c1");
    v.reviewed = true;
    v.reviewedAt = at(1);
    v.markReviewedIfTouched(at(5));
    EXPECT_EQ(v.reviewedAt, at(1)) << "an already reviewed clip keeps its time";
}

TEST(ClipEdits, RatingIsClampedAndMarksReviewedFromOneStar) {
    // Each row holds the rating given, the one stored and the reviewed flag. The range is 0 to 5,
    // so 7 is cut to 5 and -2 raised to 0, and a clip left at 0 does not count as reviewed.
    const std::tuple<int64_t, int64_t, bool> cases[] = {{7, 5, true}, {-2, 0, false}, {0, 0, false}, {1, 1, true}};
    for (const auto& [given, stored, reviewed] : cases) {
        Project p = makeProject(2);
        run(ce::setRating("c2", given), p, at(9));
        EXPECT_EQ(clip(p, 1).rating, stored) << given;
        EXPECT_EQ(clip(p, 1).reviewed, reviewed) << given;
        EXPECT_EQ(clip(p, 0), makeClip("c1")) << "other clips untouched";
    }
}

TEST(ClipEdits, FlagToggles) {
    Project p = makeProject(1);
    run(ce::toggleFavorite("c1"), p, at(1));
    EXPECT_TRUE(clip(p, 0).favorite);
    EXPECT_TRUE(clip(p, 0).reviewed);
    run(ce::toggleFavorite("c1"), p, at(2));
    EXPECT_FALSE(clip(p, 0).favorite);
    EXPECT_TRUE(clip(p, 0).reviewed) << "turning the favourite off leaves the clip reviewed";

    // Rejecting a selected, exported clip drops the select but does not mark it reviewed.
    p = makeProject(1);
    run(ce::toggleSelectedForExport("c1"), p, at(1));
    // Selecting has just marked the clip reviewed, so the flag and its time are wiped here by
    // hand. Without that, the check after the rejection could not show that rejecting leaves the
    // flag alone. The export time is set so that there is something for the rejection to clear.
    p.videos.edit(0, [&](VideoItem& c) { c.exportedAt = at(2); });
    p.videos.edit(0, [&](VideoItem& c) { c.reviewed = false; });
    p.videos.edit(0, [&](VideoItem& c) { c.reviewedAt.reset(); });
    run(ce::toggleRejected("c1"), p);
    EXPECT_TRUE(clip(p, 0).rejected);
    EXPECT_FALSE(clip(p, 0).selectedForExport);
    EXPECT_FALSE(clip(p, 0).exportedAt);
    EXPECT_FALSE(clip(p, 0).reviewed);
    run(ce::toggleRejected("c1"), p);
    EXPECT_FALSE(clip(p, 0).selectedForExport) << "un-rejecting does not restore the select";

    p = makeProject(1);
    run(ce::toggleSelectedForExport("c1"), p, at(1));
    p.videos.edit(0, [&](VideoItem& c) { c.exportedAt = at(2); });
    // The clip is selected at this point, so the toggle deselects it, and the export time goes
    // with the select. The reviewed flag from the first toggle stays, which is why toggleReviewed
    // below starts by turning it off.
    run(ce::toggleSelectedForExport("c1"), p, at(3));
    EXPECT_FALSE(clip(p, 0).exportedAt);

    run(ce::toggleReviewed("c1"), p, at(4));
    EXPECT_FALSE(clip(p, 0).reviewed);
    EXPECT_FALSE(clip(p, 0).reviewedAt);
    run(ce::toggleReviewed("c1"), p, at(5));
    EXPECT_EQ(clip(p, 0).reviewedAt, at(5));

    // Speech mark: absent -> true -> absent; false -> true.
    run(ce::toggleSpeechMark("c1"), p);
    EXPECT_EQ(clip(p, 0).hasSpeech, true);
    run(ce::toggleSpeechMark("c1"), p);
    EXPECT_EQ(clip(p, 0).hasSpeech, std::nullopt);
    p.videos.edit(0, [&](VideoItem& c) { c.hasSpeech = false; });
    run(ce::toggleSpeechMark("c1"), p);
    EXPECT_EQ(clip(p, 0).hasSpeech, true);
}

TEST(ClipEdits, NotesTagsAndRotation) {
    Project p = makeProject(1);
    // Blanks are kept as a note like other text; an empty text clears the field.
    run(ce::setNotes("c1", "  "), p);
    EXPECT_EQ(clip(p, 0).notes, "  ");
    run(ce::setNotes("c1", ""), p);
    EXPECT_FALSE(clip(p, 0).notes);

    run(ce::addTag("c1", "dawn"), p);
    // Adding a tag again changes nothing, and the tags keep the order in which they were first
    // added.
    run(ce::addTag("c1", "dawn"), p);
    run(ce::addTag("c1", "dusk"), p);
    EXPECT_EQ(clip(p, 0).tags, (std::vector<std::string>{"dawn", "dusk"}));
    run(ce::removeTag("c1", " dawn"), p);
    EXPECT_EQ(clip(p, 0).tags.size(), 2u) << "removal compares untrimmed";
    run(ce::removeTag("c1", "dawn"), p);
    EXPECT_EQ(clip(p, 0).tags, std::vector<std::string>{"dusk"});

    // Angles go to the nearest quarter turn and are then brought into 0 to 270: 100 becomes 90,
    // -90 becomes 270, and 350 rounds to 360, which is 0. The last pair clears the 0 stored just
    // before it, so no rotation and a rotation of 0 stay distinct.
    const std::pair<std::optional<int64_t>, std::optional<int64_t>> rotations[] = {
        {100, 90}, {-90, 270}, {350, 0}, {std::nullopt, std::nullopt}};
    for (const auto& [given, stored] : rotations) {
        run(ce::setManualRotation("c1", given), p);
        EXPECT_EQ(clip(p, 0).manualRotationDegrees, stored);
    }
}

TEST(ClipEdits, GradesAndLogFormats) {
    // Two clips share the id "a" on purpose. Applying a grade to a list of ids reaches both, at
    // positions 0 and 2, while the single edit below stops at position 0. An id that matches no
    // clip is passed over.
    Project p = makeProject({makeClip("a"), makeClip("b"), makeClip("a"), makeClip("c")});
    ColorAdjustment grade;
    grade.exposure = 10;
    run(ce::applyColorAdjustmentToVideos({"a", "missing"}, grade), p);
    EXPECT_EQ(clip(p, 0).colorAdjustment, grade);
    EXPECT_EQ(clip(p, 2).colorAdjustment, grade) << "every clip with a listed id";
    EXPECT_FALSE(clip(p, 1).colorAdjustment);
    run(ce::setColorAdjustment("a", std::nullopt), p);
    EXPECT_FALSE(clip(p, 0).colorAdjustment);
    EXPECT_EQ(clip(p, 2).colorAdjustment, grade) << "single edits take the first match";

    run(ce::applyDetectedLogFormat("b", DetectedLogFormat::sonySLog3, 0.95), p);
    run(ce::dismissLogSuggestion("b"), p);
    // Only the confidence differs from the first detection, so the dismissal stands. The change of
    // format further down is what clears it.
    run(ce::applyDetectedLogFormat("b", DetectedLogFormat::sonySLog3, 0.5), p);
    EXPECT_EQ(clip(p, 1).logSuggestionDismissed, true) << "the same format keeps the dismissal";
    run(ce::applyDetectedLogFormat("b", DetectedLogFormat::canonCLog3, 0.9), p);
    EXPECT_FALSE(clip(p, 1).logSuggestionDismissed) << "a new format may be suggested again";
    EXPECT_EQ(clip(p, 1).detectedLogConfidence, 0.9);
}

TEST(ClipEdits, BulkSelectsCountEachChangedClipOnce) {
    Project p = makeProject(3);
    p.videos.edit(1, [&](VideoItem& c) { c.selectedForExport = true; });
    // The count is 2, for c1 and c3: c2 is selected already, the second "c1" finds nothing left to
    // change, and "nope" matches no clip.
    EXPECT_EQ(run(ce::markVideosSelected({"c1", "c2", "c3", "c1", "nope"}), p, at(3)), 2);
    EXPECT_TRUE(clip(p, 0).reviewed);
    EXPECT_EQ(clip(p, 2).reviewedAt, at(3));
    EXPECT_FALSE(clip(p, 1).reviewed) << "an already selected clip is left alone";
    EXPECT_EQ(run(ce::markVideosSelected({}), p, at(3)), 0);

    p.videos.edit(0, [&](VideoItem& c) { c.exportedAt = at(4); });
    // c1 and c2 lose their select and make 2, although c1 is listed twice. c3 is not listed and
    // keeps its select.
    EXPECT_EQ(run(ce::clearVideoSelects({"c1", "c1", "c2"}), p), 2);
    EXPECT_FALSE(clip(p, 0).exportedAt);
    EXPECT_TRUE(clip(p, 2).selectedForExport);
}

TEST(ClipEdits, LegacyReviewedMigration) {
    Project p = makeProject(3);
    p.videos.edit(0, [&](VideoItem& c) { c.rating = 3; });
    p.videos.edit(2, [&](VideoItem& c) { c.subclips.push_back(makeSubclip("c3", "s", 1)); });
    // The rating and the subclip were set directly, so both clips are touched but not yet marked,
    // and the result is true because something changed. The second call returns false: c1 and c3
    // are marked by then, and c2 has nothing that would mark it.
    EXPECT_TRUE(ce::migrateLegacyReviewedFlags(p, at(8)));
    EXPECT_TRUE(clip(p, 0).reviewed);
    EXPECT_FALSE(clip(p, 1).reviewed);
    EXPECT_TRUE(clip(p, 2).reviewed);
    EXPECT_FALSE(ce::migrateLegacyReviewedFlags(p, at(9)));
}

}  // namespace
}  // namespace dorvik
