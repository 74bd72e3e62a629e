/*
 * Exercises the edits a user makes on the current selection: rating, flag toggles, delete or
 * reject behind a confirmation, and marking visible rows for export. Each test builds a small
 * project in a rig, puts selection state on the view, calls the edits object, then reads back
 * clips, subclips, undo depth, status text or recorded alerts. A multi-selection takes precedence
 * over the clip id passed in, and the active subclip stands in for its clip where the edit exists
 * on subclips too. A fake presenter answers each confirmation at once, so a removal runs to its
 * end inside the call.
 */
#include "WorkspaceRig.h"

#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "workspace/ReviewEdits.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

// Records the alert before it answers, so a test can read the wording even when it declines.
// Answering at once keeps the path from question to edit synchronous.
class FakeAlerts : public AlertPresenter {
public:
    bool confirm(const ConfirmationAlert& alert) override {
        shown.push_back(alert);
        return answer;
    }
    // True means the user confirmed. It is the default so that removals go through; a test sets it
    // to false to act out Cancel.
    bool answer = true;
    std::vector<ConfirmationAlert> shown;
};

// A with subclips a1, a2; B with b1; C rejected; D and E plain.
std::vector<VideoItem> shoot() {
    // C starts out rejected, so it has no visible row, is not counted by the removal alert, and
    // gives the toggle tests a flag that goes from true to false.
    VideoItem c = clip("C");
    c.rejected = true;
    Subclip b1 = sub("b1", 4);
    Subclip a2 = sub("a2", 2);
    a2.label = "Pan";
    return {clip("A", {sub("a1", 1), a2}), clip("B", {b1}), c, clip("D"), clip("E")};
}

// The base is built first, then alerts, then edits. Since edits receives both view and alerts in
// its constructor, alerts has to stay declared above it.
struct EditsRig : WorkspaceRig {
    EditsRig() : WorkspaceRig(shoot()) {}
    // Searches only the named clip, so a match also proves which clip holds the subclip. Tests
    // read a field straight from the result and look the subclip up again after each edit.
    const Subclip& subclip(const std::string& clipId, const std::string& id) const {
        for (const Subclip& s : clipById(clipId).subclips) {
            if (s.id == id) return s;
        }
        // GoogleTest reports an escaped exception as a failure, so a wrong or deleted id fails the
        // test here instead of yielding a made-up subclip.
        throw std::runtime_error("no subclip " + id);
    }
    FakeAlerts alerts;
    ReviewEdits edits{view, alerts};
};

TEST(ReviewEdits, RatingAMultiSelectionRatesEveryMemberInOneUndoStep) {
    EditsRig r;
    // The "gone" ids match nothing in the project. They have to be passed over without stopping
    // the edit of the real members.
    r.view.selection().multiSelectedSubclipIds.set({"a1", "b1", "gone"});
    r.view.selection().multiSelectedClipIds.set({"C", "D", "E", "gone"});
    const auto depth = r.rig.store.undoDepth();
    // With a multi-selection present, the id "A" is not a target: clip A must stay at 0 although
    // its subclip a1 gets 4.
    r.edits.applyRating(4, "A");
    for (auto [clipId, id] : {std::pair{"A", "a1"}, {"B", "b1"}}) EXPECT_EQ(r.subclip(clipId, id).rating, 4);
    for (const char* id : {"C", "D", "E"}) EXPECT_EQ(r.clipById(id).rating, 4) << id;
    EXPECT_EQ(r.clipById("A").rating, 0);
    // Five members change (a1, b1, C, D and E), yet the depth grows by one, so a single undo must
    // take the ratings back to 0.
    EXPECT_EQ(r.rig.store.undoDepth(), depth + 1);
    r.rig.store.undo();
    for (const char* id : {"C", "D", "E"}) EXPECT_EQ(r.clipById(id).rating, 0) << id;
    EXPECT_EQ(r.subclip("B", "b1").rating, 0);
}

// Favorite and select exist on both subclips and clips, so with a1 active they change a1 and leave
// A alone. Reviewed, reject and speech are set on clip A even while a1 is active.
TEST(ReviewEdits, SingleEditsGoToTheActiveSubclipOnlyForItsOwnFlags) {
    struct Case {
        ReviewFlag flag;
        // Takes the rig as a parameter because each case runs on a fresh one, which keeps one
        // flag's change out of the next check.
        std::function<bool(const EditsRig&)> changed;
    } cases[] = {
        {ReviewFlag::favorite, [](const EditsRig& r) { return r.subclip("A", "a1").favorite && !r.clipById("A").favorite; }},
        {ReviewFlag::select,
         [](const EditsRig& r) { return r.subclip("A", "a1").selectedForExport && !r.clipById("A").selectedForExport; }},
        {ReviewFlag::reviewed, [](const EditsRig& r) { return r.clipById("A").reviewed; }},
        {ReviewFlag::reject, [](const EditsRig& r) { return r.clipById("A").rejected; }},
        {ReviewFlag::speech, [](const EditsRig& r) { return r.clipById("A").hasSpeech == true; }},
    };
    for (const Case& c : cases) {
        EditsRig r;
        r.view.reviewState().setSelectedVideoId("A");
        r.view.selection().activeSubclipId.set("a1");
        r.edits.toggleFlag(c.flag, "A");
        EXPECT_TRUE(c.changed(r)) << int(c.flag);
    }
    EditsRig r;
    // No clip is selected in this rig: the clip id given to applyRating and the active subclip id
    // are enough to reach a1.
    r.view.selection().activeSubclipId.set("a1");
    r.edits.applyRating(3, "A");
    EXPECT_EQ(r.subclip("A", "a1").rating, 3);
    EXPECT_EQ(r.clipById("A").rating, 0);
}

TEST(ReviewEdits, AFlagOnAMultiSelectionInvertsEachMemberOnce) {
    // X on a rejected and an unrejected clip swaps them.
    EditsRig r;
    r.view.selection().multiSelectedClipIds.set({"C", "D"});
    // D is the clip named in the call, but its value is not copied to the others: C goes from true
    // to false while D goes from false to true.
    r.edits.toggleFlag(ReviewFlag::reject, "D");
    EXPECT_FALSE(r.clipById("C").rejected);
    EXPECT_TRUE(r.clipById("D").rejected);

    // R on two subclips of one clip toggles that clip once.
    EditsRig two;
    // Both subclips lead to parent A. One toggle per subclip would flip reviewed twice and leave
    // it false.
    two.view.selection().multiSelectedSubclipIds.set({"a1", "a2"});
    two.edits.toggleFlag(ReviewFlag::reviewed, "A");
    EXPECT_TRUE(two.clipById("A").reviewed);
}

// The targets are the selected clips {A, D} joined with the parents of a2 and b1, {A, B}, which
// makes three clips with A reached twice. These flags start unset, so a second toggle of A would
// turn its flag off again and fail the check.
TEST(ReviewEdits, AClipSelectedAndParentOfASelectedSubclipIsToggledOnce) {
    for (ReviewFlag flag : {ReviewFlag::reviewed, ReviewFlag::reject, ReviewFlag::speech}) {
        EditsRig r;
        r.view.selection().multiSelectedClipIds.set({"A", "D"});
        r.view.selection().multiSelectedSubclipIds.set({"a2", "b1"});
        const auto depth = r.rig.store.undoDepth();
        r.edits.toggleFlagOnMultiSelection(flag);
        for (const char* id : {"A", "B", "D"}) {
            const VideoItem& c = r.clipById(id);
            const bool on = flag == ReviewFlag::reviewed ? c.reviewed : flag == ReviewFlag::reject ? c.rejected
                                                                                                   : c.hasSpeech == true;
            EXPECT_TRUE(on) << id << " flag " << int(flag);
        }
        EXPECT_EQ(r.rig.store.undoDepth(), depth + 1);
    }
}

TEST(ReviewEdits, SubclipFlagsOnAMultiSelectionTouchSubclipsThenClips) {
    EditsRig r;
    r.view.selection().multiSelectedClipIds.set({"D"});
    r.view.selection().multiSelectedSubclipIds.set({"a2", "b1"});
    // Favorite is a flag that subclips carry themselves, so nothing climbs to the parent: a2, b1
    // and D change, while A and its other subclip a1 do not.
    r.edits.toggleFlagOnMultiSelection(ReviewFlag::favorite);
    EXPECT_TRUE(r.subclip("A", "a2").favorite && r.subclip("B", "b1").favorite && r.clipById("D").favorite);
    EXPECT_FALSE(r.subclip("A", "a1").favorite || r.clipById("A").favorite);
    std::vector<std::string> walked;
    // The selection stores only subclip ids, yet the walk also hands over the id of the clip that
    // holds each one.
    r.edits.forEachSelectedSubclip([&](const std::string& c, const std::string& s) { walked.push_back(c + "/" + s); });
    EXPECT_EQ(walked, (std::vector<std::string>{"A/a2", "B/b1"}));
}

// The alert builders need only counts or a value, so the wording is checked here without a rig.
// The cases cover singular and plural and show that the mixed alert has a body of its own rather
// than the two single texts joined.
TEST(RemovalAlerts, TextsForEachCase) {
    const QStringList apply{"Apply", "Cancel"};
    struct Case {
        int subclips, clips;
        ConfirmationAlert alert;
    } cases[] = {
        {3, 2,
         {"Delete 3 subclips and reject 2 clips?",
          "Subclips are removed from the project (source clips are unaffected). Clips are marked rejected — they'll "
          "disappear from the All filter; toggle 'Show rejects' to bring them back. Ctrl+Z to undo.",
          apply}},
        {1, 0,
         {"Delete 1 subclip?", "Removes the selected subclip from the project. Source clips are unaffected. Ctrl+Z to undo.",
          apply}},
        {2, 0,
         {"Delete 2 subclips?", "Removes the selected subclips from the project. Source clips are unaffected. Ctrl+Z to undo.",
          apply}},
        {0, 1,
         {"Reject 1 clip?",
          "Rejected clips disappear from the All filter and from Transcript / Reframe. Toggle the 'Show rejects' pill to "
          "bring them back, or press X on a clip to un-reject. Ctrl+Z to undo.",
          apply}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReviewEdits::removeMultiSelectionAlert(c.subclips, c.clips), c.alert);

    // Without a label the text falls back to the subclip's number, here 4. Once a label is set,
    // "Pan" takes its place.
    Subclip unlabelled = sub("s", 4);
    EXPECT_EQ(ReviewEdits::deleteSubclipAlert(unlabelled).informativeText,
              "Removes \"Subclip 4\" from the project. The source clip is unaffected. Ctrl+Z to undo.");
    unlabelled.label = "Pan";
    EXPECT_EQ(ReviewEdits::deleteSubclipAlert(unlabelled),
              (ConfirmationAlert{"Delete subclip?",
                                 "Removes \"Pan\" from the project. The source clip is unaffected. Ctrl+Z to undo.",
                                 {"Delete", "Cancel"}}));
    EXPECT_EQ(ReviewEdits::rejectClipAlert(clip("D")),
              (ConfirmationAlert{"Reject this clip?",
                                 "\"D.mov\" will be marked rejected and will disappear from the All filter (and from "
                                 "Transcript / Reframe). Toggle the 'Show rejects' pill to bring it back, or press X to "
                                 "un-reject. Ctrl+Z to undo.",
                                 {"Reject", "Cancel"}}));
}

TEST(RemovalAlerts, ApplyingTheMultiSelectionRemovalIsOneUndoStep) {
    EditsRig r;
    r.view.reviewState().setSelectedVideoId("A");
    // a2 is active as well as multi-selected. Deleting it must also clear the active id, which
    // would otherwise point at a subclip that no longer exists.
    r.view.selection().activeSubclipId.set("a2");
    r.view.selection().multiSelectedSubclipIds.set({"a1", "a2", "b1"});
    r.view.selection().multiSelectedClipIds.set({"D", "E", "C"});  // C is already rejected
    const auto depth = r.rig.store.undoDepth();
    r.edits.confirmDeleteOrReject();
    ASSERT_EQ(r.alerts.shown.size(), 1u);
    // Three clips are selected but C is already rejected, so the alert counts 3 subclips and 2
    // clips.
    EXPECT_EQ(r.alerts.shown[0].messageText, "Delete 3 subclips and reject 2 clips?");
    EXPECT_TRUE(r.clipById("A").subclips.empty() && r.clipById("B").subclips.empty());
    EXPECT_TRUE(r.clipById("D").rejected && r.clipById("E").rejected && r.clipById("C").rejected);
    EXPECT_FALSE(r.view.hasMultiSelection() || r.view.selection().activeSubclipId());
    EXPECT_EQ(r.rig.store.undoDepth(), depth + 1);
    // One undo brings back the subclips and the two rejections together. C stays rejected because
    // it was so before the removal.
    r.rig.store.undo();
    EXPECT_EQ(r.clipById("A").subclips.size(), 2u);
    EXPECT_FALSE(r.clipById("D").rejected || r.clipById("E").rejected);
    EXPECT_TRUE(r.clipById("C").rejected);
}

TEST(RemovalAlerts, WhichAlertTheDeleteKeyShows) {
    struct Case {
        const char* name;
        std::function<void(EditsRig&)> setup;
        std::optional<QString> message;  // none: no alert
    } cases[] = {
        {"only rejected clips selected", [](EditsRig& r) { r.view.selection().multiSelectedClipIds.set({"C"}); }, {}},
        {"the active subclip by its label",
         [](EditsRig& r) {
             r.view.reviewState().setSelectedVideoId("A");
             r.view.selection().activeSubclipId.set("a2");
         },
         "Delete subclip?"},
        {"an active subclip of another clip falls back to the clip",
         [](EditsRig& r) {
             // D is selected but a2 belongs to A, so the active id is not found in the selected
             // clip and the question is about D.
             r.view.reviewState().setSelectedVideoId("D");
             r.view.selection().activeSubclipId.set("a2");
         },
         "Reject this clip?"},
        {"an active subclip without a selected clip", [](EditsRig& r) { r.view.selection().activeSubclipId.set("a2"); }, {}},
        {"a rejected selected clip", [](EditsRig& r) { r.view.reviewState().setSelectedVideoId("C"); }, {}},
        {"nothing selected", [](EditsRig&) {}, {}},
    };
    for (const Case& c : cases) {
        EditsRig r;
        r.alerts.answer = false;
        c.setup(r);
        // A copy of the whole project, compared after the call, catches a change to an item that
        // the case never mentions.
        const Project before = r.project();
        const auto active = r.view.selection().activeSubclipId();
        r.edits.confirmDeleteOrReject();
        if (c.message) {
            ASSERT_EQ(r.alerts.shown.size(), 1u) << c.name;
            EXPECT_EQ(r.alerts.shown[0].messageText, *c.message) << c.name;
        } else {
            EXPECT_TRUE(r.alerts.shown.empty()) << c.name;
        }
        EXPECT_EQ(r.project(), before) << c.name;  // Cancel, or no alert, changes nothing
        EXPECT_EQ(r.view.selection().activeSubclipId(), active) << c.name;
    }
    // A selection of only rejected clips raises no alert, yet the call still drops the selection.
    // The loop above does not show this, as it compares just the project and the active subclip.
    EditsRig rejected;
    rejected.view.selection().multiSelectedClipIds.set({"C"});
    rejected.edits.confirmDeleteOrReject();
    EXPECT_FALSE(rejected.view.hasMultiSelection());
}

TEST(RemovalAlerts, ConfirmingRemovesWhatTheAlertNamed) {
    EditsRig r;
    r.view.reviewState().setSelectedVideoId("A");
    r.view.selection().activeSubclipId.set("a2");
    r.edits.confirmDeleteOrReject();
    EXPECT_EQ(r.clipById("A").subclips.size(), 1u);
    EXPECT_FALSE(r.view.selection().activeSubclipId());

    // The clip to reject is passed in directly, so D is rejected although the selected clip was
    // set to A.
    r.edits.confirmRejectClip(r.clipById("D"));
    EXPECT_TRUE(r.clipById("D").rejected);
}

// The counts come from the visible rows. The clip list shows A, B, D and E, which makes 4 because
// C is rejected; the subclips view shows a1, a2 and b1, which makes 3. Clearing before anything is
// marked finds nothing, and the noun follows the list mode.
TEST(VisibleSelects, MarkAndClearPerListModeWithTheirMessages) {
    struct Case {
        bool subclipsView, selectedOnly, mark;
        QString message;
    } cases[] = {
        {false, false, true, "Marked 4 clips for export"},
        {true, false, true, "Marked 3 subclips for export"},
        {false, false, false, "No visible clips were selected"},
        {true, false, false, "No visible subclips were selected"},
        {false, true, false, "No visible items were selected"},
    };
    for (const Case& c : cases) {
        EditsRig r;
        r.view.reviewState().setSubclipsView(c.subclipsView);
        r.view.reviewState().setSelectedOnly(c.selectedOnly);
        c.mark ? r.edits.markVisibleSelects() : r.edits.clearVisibleSelects();
        EXPECT_EQ(r.rig.store.statusMessage(), c.message);
    }

    // Under the Selected filter a clip and two of its subclips count as three items, and drop out of the list.
    EditsRig r;
    // Marking has to happen in this view before the Selected filter goes on, because with nothing
    // marked that filter leaves an empty list. It marks a1, a2 and b1; A is toggled separately
    // below.
    r.view.reviewState().setSubclipsView(true);
    r.edits.markVisibleSelects();
    r.view.reviewState().setSubclipsView(false);
    r.view.reviewState().setSelectedOnly(true);
    r.rig.store.apply(clip_edits::toggleSelectedForExport("A"));
    r.edits.markVisibleSelects();
    EXPECT_EQ(r.rig.store.statusMessage(), "All visible items were already selected");
    // The 4 items are clip A and subclips a1, a2 and b1. Clearing removes the very flag the filter
    // looks at, so the list ends up empty.
    r.edits.clearVisibleSelects();
    EXPECT_EQ(r.rig.store.statusMessage(), "Cleared 4 items from selects");
    EXPECT_TRUE(r.view.currentRows().empty());

    // The plain list marks clips only.
    EditsRig plain;
    plain.edits.markVisibleSelects();
    EXPECT_FALSE(plain.subclip("A", "a1").selectedForExport);
    // The second call finds no unmarked clip, and says so instead of reporting a count of zero.
    plain.edits.markVisibleSelects();
    EXPECT_EQ(plain.rig.store.statusMessage(), "All visible clips were already selected");
}

}  // namespace
}  // namespace dorvik
