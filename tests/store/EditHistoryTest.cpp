// Every kind of edit walked through undo and redo.
#include "StoreFakes.h"
#include "TestProjects.h"
#include "UndoWalk.h"
#include "support/Await.h"

#include "store/ClipEdits.h"
#include "store/SubclipEdits.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;
namespace ce = clip_edits;
namespace se = subclip_edits;

// A rig with `p` open (every clip reviewed, so that opening migrates nothing and takes no history).
struct Walk : StoreRig {
    explicit Walk(Project p) {
        p.videos.editEach([](VideoItem& c) {
            c.reviewed = true;
            return true;
        });
        // The fake files must hold the project before the open, which is given only a path.
        // Awaiting it lets a test hand `store` to a walk as soon as the constructor returns.
        io->files["/projects/P1.qvdorvik"] = std::move(p);
        test::await(store.open("/projects/P1.qvdorvik"));
    }
};

// Fields other than the exposure keep their defaults, so two calls with the same number compare
// equal. The tests build both the edit and its expected value this way.
ColorAdjustment gradeWithExposure(double exposure) {
    ColorAdjustment grade;
    grade.exposure = exposure;
    return grade;
}

TEST(EditHistory, ClipEdits) {
    // Edits address clips by id and checks by index: c1 is 0 and c3 is 2. The toggles are expected
    // to give true, which needs clips that start neither favourite nor rejected.
    Walk w(makeProject(3));
    walkUndoRedo(
        w.store,
        {
            {"rating", ce::setRating("c1", 4), [](const Project& p) { EXPECT_EQ(clip(p, 0).rating, 4); }},
            {"favourite", ce::toggleFavorite("c2"), [](const Project& p) { EXPECT_TRUE(clip(p, 1).favorite); }},
            {"notes", ce::setNotes("c1", "sky"), [](const Project& p) { EXPECT_EQ(clip(p, 0).notes, "sky"); }},
            {"reject", ce::toggleRejected("c3"), [](const Project& p) { EXPECT_TRUE(clip(p, 2).rejected); }},
            {"grade", ce::setColorAdjustment("c2", gradeWithExposure(1)),
             [](const Project& p) { EXPECT_EQ(clip(p, 1).colorAdjustment, gradeWithExposure(1)); }},
            {"grade several", ce::applyColorAdjustmentToVideos({"c1", "c2"}, gradeWithExposure(2)),
             [](const Project& p) {
                 // The step before gave c2 an exposure of 1, so this single edit replaces a grade
                 // on c2 while it sets the first one on c1.
                 EXPECT_EQ(clip(p, 0).colorAdjustment, gradeWithExposure(2));
                 EXPECT_EQ(clip(p, 1).colorAdjustment, gradeWithExposure(2));
             }},
            {"tag", ce::addTag("c3", "dusk"),
             [](const Project& p) { EXPECT_EQ(clip(p, 2).tags, std::vector<std::string>{"dusk"}); }},
        });
}

TEST(EditHistory, SubclipEdits) {
    VideoItem c1 = makeClip("c1");
    // This order fixes the indexes in the checks: s1 is 0 and s2 is 1, also after the add. The
    // count goes from 2 to 3 with the add, to 2 without s2 and to 1 without s1; the pair of c2 and
    // "none" takes nothing away.
    c1.subclips = {makeSubclip("c1", "s1", 1), makeSubclip("c1", "s2", 2)};
    Walk w(makeProject({c1, makeClip("c2")}));
    // The steps capture this lambda by reference, so it has to outlive the walk.
    const auto subclips = [](const Project& p) { return clip(p, 0).subclips; };
    walkUndoRedo(
        w.store,
        {
            {"add", se::addSubclip("c1", 1, 2), [&](const Project& p) { EXPECT_EQ(subclips(p).size(), 3u); }},
            {"rating", se::setSubclipRating("c1", "s1", 3),
             [&](const Project& p) { EXPECT_EQ(subclips(p)[0].rating, 3); }},
            {"unselect", se::toggleSubclipSelected("c1", "s2"),
             [&](const Project& p) { EXPECT_FALSE(subclips(p)[1].selectedForExport); }},
            {"rename", se::renameSubclip("c1", "s1", " Wide "),
             [&](const Project& p) { EXPECT_EQ(subclips(p)[0].label, "Wide"); }},
            {"delete", se::deleteSubclip("c1", "s2"), [&](const Project& p) { EXPECT_EQ(subclips(p).size(), 2u); }},
            {"delete several", se::deleteSubclips({{"c1", "s1"}, {"c2", "none"}}),
             [&](const Project& p) { EXPECT_EQ(subclips(p).size(), 1u); }},
        });
}

TEST(EditHistory, ABatchIsOneStep) {
    VideoItem c3 = makeClip("c3");
    c3.subclips = {makeSubclip("c3", "s1", 1)};
    Walk w(makeProject({makeClip("c1"), makeClip("c2"), c3}));
    // The four edits reach the walk as one entry, set between two single edits, so their results
    // are checked together.
    ProjectEditBatch batch;
    batch.add(ce::setRating("c2", 5))
        .add(ce::toggleFavorite("c3"))
        .add(ce::markVideosSelected({"c1", "c2"}))
        .add(se::deleteSubclip("c3", "s1"));
    // The last step expects false because `Walk` marks every clip reviewed before the open, and
    // the toggle turns that off.
    walkUndoRedo(
        w.store,
        {
            {"rating", ce::setRating("c1", 1), [](const Project& p) { EXPECT_EQ(clip(p, 0).rating, 1); }},
            {"batch", batch,
             [](const Project& p) {
                 EXPECT_EQ(clip(p, 1).rating, 5);
                 EXPECT_TRUE(clip(p, 2).favorite);
                 EXPECT_TRUE(clip(p, 0).selectedForExport && clip(p, 1).selectedForExport);
                 EXPECT_TRUE(clip(p, 2).subclips.empty());
             }},
            {"reviewed", ce::toggleReviewed("c1"), [](const Project& p) { EXPECT_FALSE(clip(p, 0).reviewed); }},
        });
}

TEST(EditHistory, NonUndoableEditsGoWithTheStepBeforeThem) {
    Walk w(makeProject(2));
    // The back-fill flag comes first, when there is no earlier step for it to go with. The blank
    // tag must leave the list empty, and a rotation of 95 is stored as 90.
    walkUndoRedo(
        w.store,
        {
            {"back-fill done", ce::markLogFormatBackfillCompleted(),
             [](const Project& p) { EXPECT_EQ(p.logFormatBackfillCompleted, true); }},
            {"blank tag", ce::addTag("c1", " \n"), [](const Project& p) { EXPECT_TRUE(clip(p, 0).tags.empty()); }},
            {"rating", ce::setRating("c1", 2), [](const Project& p) { EXPECT_EQ(clip(p, 0).rating, 2); }},
            {"log format", ce::applyDetectedLogFormat("c2", DetectedLogFormat::sonySLog3, 0.8),
             [](const Project& p) { EXPECT_EQ(clip(p, 1).detectedLogFormat, DetectedLogFormat::sonySLog3); }},
            {"rotation", ce::setManualRotation("c2", 95),
             [](const Project& p) { EXPECT_EQ(clip(p, 1).manualRotationDegrees, 90); }},
        });
}

}  // namespace
}  // namespace dorvik
