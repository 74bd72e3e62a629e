/*
 * Checks how marks drafted in the workspace become a new subclip, overwrite the range of an
 * existing one or send the playhead somewhere. Most tests share a fixture with two clips, a fake
 * playhead and an editor whose thumbnail requests go to a recording lambda, so no picture is made.
 * They select a clip, set marks on the view's draft and call the editor, then read back the stored
 * clip, the draft and the list of seeks. One test stands outside the fixture and runs the real
 * thumbnail job, pumping the event loop until its result arrives.
 */
#include "workspace/SubclipEditor.h"

#include "workspace/FakePlayhead.h"
#include "workspace/WorkspaceRig.h"

#include "platform/Background.h"
#include "support/MediaFixtures.h"
#include "workspace/SubclipThumbnails.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <tuple>

using namespace dorvik;
using namespace dorvik::workspace_test;
namespace fs = std::filesystem;

namespace {

constexpr auto none = std::nullopt;

// One request for a thumbnail. The editor passes references, so the values are copied here to be
// checked after the call has returned.
struct StartedThumbnail {
    std::string subclipId;
    fs::path source, cache;
    double seconds;
};

// Two levels of optional keep two answers apart: the outer one is empty until the job ends, the
// inner one is what the job returned, perhaps no file. The coroutine holds a reference to out
// while it is suspended, so out must outlive the job.
QCoro::Task<> recordResult(QCoro::Task<std::optional<fs::path>> job, std::optional<std::optional<fs::path>>& out) {
    std::optional<fs::path> result = co_await std::move(job);
    out = std::move(result);
}

class SubclipEditorTest : public ::testing::Test {
protected:
    // The project is changed as a copy and has to be set on the store again to take effect. The
    // cache folder expected by the thumbnail test lies beside this project file.
    SubclipEditorTest() {
        ws.rig.store.setFilePath(fs::path("/projects/Shoot/Shoot.qvdorvik"));
        auto project = ws.project();
        project.filePath = "/projects/Shoot/Shoot.qvdorvik";
        ws.rig.store.setProject(project);
    }
    void select(const std::string& id) { ws.view.selectClip(ws.clipById(id)); }
    // Looks the clip up on each call, so a check made after an edit reads the clip as it now is.
    const VideoItem& a() const { return ws.clipById("A"); }

    // SA has creation index 1 and runs from 1 to 2 s, SB has index 2 and runs from 3 to 4 s. Z has
    // no subclips.
    WorkspaceRig ws{{clip("A", {sub("SA", 1, 1, 2), sub("SB", 2, 3, 4)}), clip("Z")}};
    FakePlayhead playhead;
    std::vector<StartedThumbnail> thumbnails;
    // Declared last because it is built from the view and the playhead and its lambda writes to
    // thumbnails; members are destroyed in reverse order, so the editor goes first.
    SubclipEditor editor{ws.view, playhead,
                         [this](const Subclip& s, const fs::path& source, const fs::path& cache, double seconds) {
                             thumbnails.push_back({s.id, source, cache, seconds});
                         }};
};

// A missing in mark counts as 0. A missing out mark counts as the end, taken from the player when
// the clip's length is 0: an in of 12 with a 20 s player gives 12 to 20. Reversed marks are
// swapped, so 8 and 6 give 6 to 8. Marks 0.05 s apart, or no marks, add nothing.
TEST_F(SubclipEditorTest, ReturnAddsASubclipFromTheMarks) {
    const struct {
        const char* name;
        std::optional<double> in, out;
        double clipDuration, playerDuration;
        std::optional<std::pair<double, double>> added;
    } cases[] = {
        {"only an out mark", none, 4.0, 10, 10, std::pair(0.0, 4.0)},
        {"only an in mark, clip length unknown", 12.0, none, 0, 20, std::pair(12.0, 20.0)},
        {"marks set in reverse by keys", 8.0, 6.0, 10, 10, std::pair(6.0, 8.0)},
        {"shorter than 0.1 s", 5.0, 5.05, 10, 10, none},
        {"no marks", none, none, 10, 10, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since an added subclip would stay in the clip and upset the
        // next case's count.
        WorkspaceRig rig{{[&] {
            VideoItem v = clip("Z");
            v.durationSeconds = c.clipDuration;
            return v;
        }()}};
        FakePlayhead head;
        head.length = c.playerDuration;
        int started = 0;
        SubclipEditor ed{rig.view, head, [&](const Subclip&, const fs::path&, const fs::path&, double) { ++started; }};
        rig.view.selectClip(rig.clipById("Z"));
        rig.view.draft().setMarks(c.in, c.out);
        ed.addSubclipFromDraft();
        const auto& subclips = rig.clipById("Z").subclips;
        if (c.added) {
            ASSERT_EQ(subclips.size(), 1u);
            EXPECT_DOUBLE_EQ(subclips[0].inSeconds, c.added->first);
            EXPECT_DOUBLE_EQ(subclips[0].outSeconds, c.added->second);
            EXPECT_TRUE(subclips[0].selectedForExport);
            EXPECT_EQ(rig.view.draft().in(), none);
            EXPECT_EQ(rig.view.draft().out(), none);
            EXPECT_EQ(rig.view.selection().activeSubclipId(), none);  // a new subclip is not entered
            EXPECT_EQ(started, 1);
        } else {
            EXPECT_TRUE(subclips.empty());
            EXPECT_EQ(rig.view.draft().in(), c.in);  // the marks stay
            EXPECT_EQ(rig.view.draft().out(), c.out);
            EXPECT_EQ(started, 0);
        }
    }
}

// The marks are set in reverse, so a time of 6 shows that the thumbnail uses the in point after
// the swap and not the first mark as given. The new subclip goes to the back of the list with
// index 3, following SA's 1 and SB's 2.
TEST_F(SubclipEditorTest, ANewSubclipStartsItsThumbnailAtItsInPointInTheCacheFolder) {
    select("A");
    ws.view.draft().setMarks(8.0, 6.0);
    editor.addSubclipFromDraft();
    ASSERT_EQ(thumbnails.size(), 1u);
    EXPECT_EQ(thumbnails[0].subclipId, a().subclips.back().id);
    EXPECT_EQ(thumbnails[0].source, fs::path("/media/A.mov"));
    EXPECT_EQ(thumbnails[0].cache, fs::path("/projects/Shoot/.qvdorvik-cache"));
    EXPECT_EQ(thumbnails[0].seconds, 6.0);
    EXPECT_EQ(a().subclips.back().creationIndex, 3);
}

// Marks at 1 and 3 would make a valid range, so the missing selection alone is what stops the add.
TEST_F(SubclipEditorTest, NothingIsAddedWithoutASelectedClip) {
    ws.view.draft().setMarks(1.0, 3.0);
    editor.addSubclipFromDraft();
    EXPECT_EQ(a().subclips.size(), 2u);
    EXPECT_TRUE(thumbnails.empty());
}

TEST_F(SubclipEditorTest, ApplyWritesTheMarksOverTheActiveSubclipAndSeeksToTheIn) {
    select("A");
    ws.view.enterSubclip(a().subclips[0]);
    // Read after the subclip is entered, so the later comparison covers just the marks and the
    // apply.
    const auto undoBefore = ws.rig.store.undoDepth();
    ws.view.draft().setMarks(1.5, 2.75);
    editor.applyDraftRange(a(), "SA");
    EXPECT_EQ(a().subclips[0].inSeconds, 1.5);
    EXPECT_EQ(a().subclips[0].outSeconds, 2.75);
    // Adding clears the marks, but applying keeps them.
    EXPECT_EQ(ws.view.draft().in(), 1.5);
    EXPECT_EQ(ws.view.draft().out(), 2.75);
    EXPECT_EQ(playhead.seeks.back(), 1.5);
    EXPECT_EQ(ws.rig.store.undoDepth(), undoBefore);  // a range change takes no undo step
    EXPECT_TRUE(thumbnails.empty());                   // nor a new thumbnail

    // Not more than 0.05 s apart, or in reverse: nothing is stored and nothing moves.
    for (auto [in, out] : {std::pair(5.0, 5.05), std::pair(6.0, 5.0)}) {
        ws.view.draft().setMarks(in, out);
        // Drops the seek to 1.5 made by the successful apply, which would otherwise fail the empty
        // check below.
        playhead.seeks.clear();
        editor.applyDraftRange(a(), "SA");
        EXPECT_EQ(a().subclips[0].inSeconds, 1.5);
        EXPECT_TRUE(playhead.seeks.empty());
        EXPECT_EQ(ws.view.draft().in(), in);
    }
}

// An in mark set at 6 with the out at 4 is held 0.05 s before it, at 3.95. A nudge moves one
// frame, 1/25 = 0.04 s at 25 fps and 1/30 s when the rate is 0, starting from the mark or, without
// one, from the playhead. The out mark cannot be nudged past the clip's 10 s.
TEST_F(SubclipEditorTest, MarksFromThePlayhead) {
    select("A");
    const struct {
        const char* name;
        std::optional<double> in, out;
        double now, fps;
        // A member pointer, so one loop body can run both the setting and the nudging calls.
        void (SubclipEditor::*op)();
        std::optional<double> expectedIn, expectedOut;
    } cases[] = {
        {"in here", none, none, 3.2, 25, &SubclipEditor::setDraftInHere, 3.2, none},
        {"in here kept before the out mark", none, 4.0, 6.0, 25, &SubclipEditor::setDraftInHere, 3.95, 4.0},
        {"in here never below 0", none, none, -1.0, 25, &SubclipEditor::setDraftInHere, 0.0, none},
        {"nudge in from the playhead", none, none, 2.0, 25, &SubclipEditor::nudgeDraftIn, 2.04, none},
        {"nudge in from the mark, other mark ignored", 5.0, 5.0, 0, 25, &SubclipEditor::nudgeDraftIn, 5.04, 5.0},
        {"nudge out without a frame rate", none, 1.0, 0, 0, &SubclipEditor::nudgeDraftOut, none, 1.0 + 1.0 / 30},
        {"nudge out at the end stays at the end", none, 10.0, 0, 25, &SubclipEditor::nudgeDraftOut, none, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.view.draft().setMarks(c.in, c.out);
        playhead.now = c.now;
        playhead.rate = c.fps;
        (editor.*c.op)();
        // Presence is asserted before the values are compared, because reading an empty optional
        // is undefined.
        ASSERT_EQ(ws.view.draft().in().has_value(), c.expectedIn.has_value());
        ASSERT_EQ(ws.view.draft().out().has_value(), c.expectedOut.has_value());
        if (c.expectedIn) {
            EXPECT_NEAR(*ws.view.draft().in(), *c.expectedIn, 1e-9);
        }
        if (c.expectedOut) {
            EXPECT_NEAR(*ws.view.draft().out(), *c.expectedOut, 1e-9);
        }
    }
}

// With the in mark at 6 and the playhead at 2, the out lands 0.05 s after the in, at 6.05. The
// upper limit comes from the clip passed in: a playhead at 30 gives 10.
TEST_F(SubclipEditorTest, OutHereBeforeTheInMarkLandsJustAfterIt) {
    select("A");
    ws.view.draft().setMarks(6.0, none);
    playhead.now = 2.0;
    editor.setDraftOutHere(a());
    EXPECT_NEAR(*ws.view.draft().out(), 6.05, 1e-9);
    playhead.now = 30.0;  // past the clip's 10 s
    editor.setDraftOutHere(a());
    EXPECT_EQ(ws.view.draft().out(), 10.0);
}

TEST_F(SubclipEditorTest, BracketKeysSeekToTheMarkOrTheNewestSubclip) {
    select("A");
    ws.view.enterSubclip(a().subclips[0]);  // A (index 1) is active; B (index 2) is newer
    ws.view.draft().setMarks(none, none);
    editor.seekToDraftIn();
    editor.seekToDraftOut();
    ws.view.draft().setMarks(1.25, 7.5);
    editor.seekToDraftIn();
    editor.seekToDraftOut();
    // While no marks are set, the seeks go to 3 and 4, the range of SB, which has the highest
    // creation index, even though SA is active. Once marks exist they win, giving 1.25 and 7.5.
    EXPECT_EQ(playhead.seeks, (std::vector<double>{3, 4, 1.25, 7.5}));

    playhead.seeks.clear();
    select("Z");  // no subclips
    // The marks 1.25 and 7.5 were set with A selected; they must not move the playhead once Z is
    // selected.
    editor.seekToDraftIn();
    EXPECT_TRUE(playhead.seeks.empty());
}

TEST(SubclipEditorThumbnail, ANewSubclipGetsItsThumbnailInTheProjectCache) {
    test::TempDir folder;
    const fs::path source = test::makeClip(folder, "take.mp4", 2.0);
    VideoItem take = clip("T");
    take.sourcePath = source.string();
    take.durationSeconds = 2;
    WorkspaceRig ws{{take}};
    Project p = ws.project();
    // Places the project in the temporary folder, so the cache is made there too.
    p.filePath = (folder.path() / "Shoot.qvdorvik").string();
    ws.rig.store.setProject(p);
    FakePlayhead playhead;
    // The real job, on the background pool; the test waits for it to come back before it ends.
    std::optional<std::optional<fs::path>> written;
    SubclipEditor editor{ws.view, playhead,
                         [&written](const Subclip& s, const fs::path& source, const fs::path& cache, double seconds) {
                             background::detach(
                                 recordResult(SubclipThumbnails::generateSubclipThumbnail(s, source, cache, seconds),
                                              written),
                                 "test");
                         }};
    ws.view.selectClip(ws.clipById("T"));
    ws.view.draft().setMarks(0.5, 1.5);
    editor.addSubclipFromDraft();
    ASSERT_EQ(ws.clipById("T").subclips.size(), 1u);
    // The file is named after the new subclip's id, so the path can be built only after the add.
    const fs::path thumbnail =
        folder.path() / ".qvdorvik-cache" / "subclip-thumbs" / (ws.clipById("T").subclips[0].id + ".jpg");
    // Events are processed while waiting so that the job's result can be delivered. After 30 s the
    // loop gives up, and a job that never ends fails the assertion instead of hanging the run.
    QDeadlineTimer deadline(30000);
    while (!written && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tests only that the job ended; the comparison after it fails if the job ended without a
    // file.
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, thumbnail);
    EXPECT_TRUE(fs::exists(thumbnail));
}

// The second toggle shows that the call flips the state and does not merely open the drawer.
TEST_F(SubclipEditorTest, TheDrawerToggles) {
    EXPECT_FALSE(ws.view.panels().subclipDrawerOpen());
    editor.toggleSubclipDrawer();
    EXPECT_TRUE(ws.view.panels().subclipDrawerOpen());
    editor.toggleSubclipDrawer();
    EXPECT_FALSE(ws.view.panels().subclipDrawerOpen());
}

}  // namespace
