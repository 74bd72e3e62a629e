/*
 * Tests the list side of ProjectLoadedView: the rows shown in each mode, the multi-selection that
 * clicks build, subclip editing and the clamping of draft marks. Most tests start from the same
 * three-clip shoot, act through the view's tap handlers or state setters, and read back rows,
 * selection or draft. Clips and subclips have separate multi-selection sets and separate anchors,
 * while the current clip is held in the review state. Where loading matters, recorded hooks stand
 * in for the player pane, so a test can tell a change of selection from a request to load.
 */
#include "WorkspaceRig.h"

#include "color/ui/ColorModeController.h"
#include "color/ui/ColorViewModel.h"
#include "model/Project.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"
#include "support/MediaFixtures.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

// A (rating 1) with subclips stored a2, a1, a1b (creation indices 2, 1, 1; a2 selected); B (rating 5,
// selected, no subclips); C (rating 3) with c1 (selected).
std::vector<VideoItem> shoot() {
    Subclip a2 = sub("a2", 2);
    a2.selectedForExport = true;
    Subclip c1 = sub("c1", 1);
    c1.selectedForExport = true;
    VideoItem b = clip("B", {}, 5);
    b.selectedForExport = true;
    // a1 and a1b tie on creation index 1. The expected lists show them in stored order, ahead of
    // a2 with index 2, although a2 is stored first.
    return {clip("A", {a2, sub("a1", 1), sub("a1b", 1)}, 1), b, clip("C", {c1}, 3)};
}

// Row ids carry a "clip-" or "sub-" prefix, so one flat list of strings shows both the order and
// the kind of the rows.
std::vector<std::string> ids(const std::vector<MixedSidebarRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id());
    return out;
}

// Gives a braced list a definite type. The parentheses of the call also keep its commas from
// splitting the arguments of EXPECT_EQ, which bare braces would not do.
std::set<std::string> set(std::initializer_list<std::string> items) { return items; }

enum class Mode { plain, subclips, selected };

// Writes both flags on each call, so the subclips view and the Selected filter are not on
// together.
void setMode(ReviewState& state, Mode mode) {
    state.setSubclipsView(mode == Mode::subclips);
    state.setSelectedOnly(mode == Mode::selected);
}

// Records the clips the view asks the player pane to load and to make filmstrips for. The third
// hook, which enters a subclip of a clip still loading, stays empty; a test that needs it installs
// its own set. The lambdas capture this, so the object must stay where it was built.
struct WithHooks : WorkspaceRig {
    WithHooks() : WorkspaceRig(shoot()) {
        view.setPlayerPaneHooks({[this](const VideoItem& c) { loads.push_back(c.id); },
                                 [this](const VideoItem& c) { filmstrips.push_back(c.id); }, {}});
    }
    std::vector<std::string> loads;
    std::vector<std::string> filmstrips;
};

TEST(MixedSidebarRows, EachListModeListsItsRowsInItsOrder) {
    struct Case {
        Mode mode;
        ClipSort sort;
        std::vector<std::string> rows;
    } cases[] = {
        {Mode::plain, ClipSort::filename, {"clip-A", "sub-a1", "sub-a1b", "sub-a2", "clip-B", "clip-C", "sub-c1"}},
        {Mode::plain, ClipSort::rating, {"clip-B", "clip-C", "sub-c1", "clip-A", "sub-a1", "sub-a1b", "sub-a2"}},
        // The subclips view and the Selected filter keep the stored clip order whatever the sort.
        {Mode::subclips, ClipSort::rating, {"sub-a1", "sub-a1b", "sub-a2", "sub-c1"}},
        // A selected subclip of an unselected clip is listed on its own, where its clip would be.
        {Mode::selected, ClipSort::rating, {"sub-a2", "clip-B", "sub-c1"}},
    };
    for (const Case& c : cases) {
        WorkspaceRig w(shoot());
        // With ratings B 5, C 3 and A 1, the rating sort puts the highest first and the subclips
        // travel with their clip.
        w.view.reviewState().setSort(c.sort);
        setMode(w.view.reviewState(), c.mode);
        EXPECT_EQ(ids(w.view.currentRows()), c.rows) << int(c.mode) << " " << int(c.sort);
        // Rebuilds the prefixed ids from visibleRowIds to check that it agrees with currentRows,
        // row for row.
        std::vector<std::string> fromIds;
        for (const SidebarRowId& id : w.view.visibleRowIds()) {
            fromIds.push_back((id.isSubclip() ? "sub-" : "clip-") + id.id);
        }
        EXPECT_EQ(fromIds, c.rows);
    }
}

TEST(MixedSidebarRows, FollowProjectAndFilterChanges) {
    WorkspaceRig w(shoot());
    int rebuilt = 0;
    QObject::connect(&w.view, &ProjectLoadedView::rowsChanged, [&] { ++rebuilt; });
    EXPECT_EQ(w.view.currentRows().size(), 7u);
    // A clip that matches the search keeps its subclips listed, so c1 stays below C.
    w.view.reviewState().setSearchQuery("C.mov");
    EXPECT_EQ(ids(w.view.currentRows()), (std::vector<std::string>{"clip-C", "sub-c1"}));
    w.view.reviewState().setSearchQuery("");
    w.rig.store.apply(subclip_edits::deleteSubclip("A", "a1"));
    EXPECT_EQ(w.view.currentRows().size(), 6u);
    // One rebuild for the query, one for clearing it and one for the deletion. Reading currentRows
    // in between emits nothing.
    EXPECT_EQ(rebuilt, 3);
    w.rig.store.setProject(std::nullopt);
    EXPECT_TRUE(w.view.currentRows().empty());
    EXPECT_TRUE(w.view.visibleRowIds().empty());
    EXPECT_EQ(w.view.totalRowCount(), 0);
}

TEST(MixedSidebarRows, RowIdentitiesAndEquality) {
    WorkspaceRig w(shoot());
    const auto& rows = w.view.currentRows();
    EXPECT_EQ(rows[1].rowId(), SidebarRowId::subclip("a1", "A"));
    // The kind is part of the identity: a subclip and a clip with the same id string stay
    // different rows.
    EXPECT_NE(SidebarRowId::subclip("A", "A"), SidebarRowId::clip("A"));
    WorkspaceRig other(shoot());
    EXPECT_EQ(rows[1], other.view.currentRows()[1]);  // equal records, not the same objects
    EXPECT_NE(rows[0], rows[1]);
}

TEST(MultiSelection, ShiftCtrlAndPlainClicks) {
    struct Case {
        const char* name;
        Mode mode;
        std::function<void(WithHooks&)> clicks;
        std::set<std::string> clips;
        std::set<std::string> subclips;
    };
    // The first field is shift and the second ctrl; an empty {} in the cases below is a plain
    // click.
    const RowClickModifiers shift{true, false}, ctrl{false, true};
    auto clickClip = [](WithHooks& w, const char* id, RowClickModifiers m) { w.view.handleClipRowTap(w.clipById(id), m); };
    // An id the clip doesn't own clicks nothing and raises no error, so a mistyped id shows up
    // just as a mismatch in the expected sets.
    auto clickSub = [](WithHooks& w, const char* clipId, const char* id, RowClickModifiers m) {
        const VideoItem& parent = w.clipById(clipId);
        for (const Subclip& s : parent.subclips) {
            if (s.id == id) w.view.handleSubclipRowTap(parent, s, m);
        }
    };
    const Case cases[] = {
        {"shift with no anchor adds only the row", Mode::plain, [&](WithHooks& w) { clickClip(w, "B", shift); },
         set({"B"}), {}},
        {"a range across a clip takes all its subclips", Mode::plain,
         [&](WithHooks& w) {
             // The plain click leaves A as the anchor without multi-selecting it. The range then
             // runs down to C's own row and stops there, so c1, listed below C, is not taken.
             clickClip(w, "A", {});
             clickClip(w, "C", shift);
         },
         set({"A", "B", "C"}), set({"a1", "a1b", "a2"})},
        {"under the Selected filter only the listed subclips", Mode::selected,
         [&](WithHooks& w) {
             // The listed rows are a2, B and c1, and the range takes all three. A, a1 and a1b are
             // hidden by the filter, so they stay out even though their place lies next to a2.
             clickSub(w, "A", "a2", ctrl);
             clickSub(w, "C", "c1", shift);
         },
         set({"B"}), set({"a2", "c1"})},
        {"an anchor hidden by the filter adds only the row", Mode::selected,
         [&](WithHooks& w) {
             w.view.selectClip(w.clipById("A"));  // A is not listed under the Selected filter
             clickClip(w, "B", shift);
         },
         set({"B"}), {}},
        {"the subclip anchor is tried first", Mode::plain,
         [&](WithHooks& w) {
             // Both kinds now have an anchor: a1 for subclips, C for clips. The range to B starts
             // at a1 and so picks up a1b and a2; starting from C it would have left those two out.
             // C stays because ctrl had already added it.
             clickSub(w, "A", "a1", ctrl);
             clickClip(w, "C", ctrl);
             clickClip(w, "B", shift);
         },
         set({"B", "C"}), set({"a1", "a1b", "a2"})},
        {"ctrl toggles", Mode::plain,
         [&](WithHooks& w) {
             // The second ctrl-click on A and the one on c1 undo the first, each in the set of its
             // own kind, which leaves B and a2.
             clickClip(w, "A", ctrl);
             clickClip(w, "B", ctrl);
             clickClip(w, "A", ctrl);
             clickSub(w, "C", "c1", ctrl);
             clickSub(w, "A", "a2", ctrl);
             clickSub(w, "C", "c1", ctrl);
         },
         set({"B"}), set({"a2"})},
        {"a shift range grows and never shrinks", Mode::plain,
         [&](WithHooks& w) {
             // The first range selects A to C and moves the anchor to C. The second runs from C
             // back to B and merely adds rows already present, so A and its subclips are kept.
             clickClip(w, "A", ctrl);
             clickClip(w, "C", shift);
             clickClip(w, "B", shift);
         },
         set({"A", "B", "C"}), set({"a1", "a1b", "a2"})},
        {"a shift-click on a subclip of no clip still selects it", Mode::plain,
         [&](WithHooks& w) { w.view.handleSubclipModifierTap("gone", true); }, {}, set({"gone"})},
        {"a plain click clears the multi-selection", Mode::plain,
         [&](WithHooks& w) {
             clickClip(w, "A", ctrl);
             clickSub(w, "C", "c1", ctrl);
             clickClip(w, "B", {});
         },
         {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh rig per case keeps anchors and ticks from leaking into the next one.
        WithHooks w;
        setMode(w.view.reviewState(), c.mode);
        c.clicks(w);
        EXPECT_EQ(w.view.selection().multiSelectedClipIds(), c.clips) << c.name;
        EXPECT_EQ(w.view.selection().multiSelectedSubclipIds(), c.subclips) << c.name;
    }
}

TEST(MultiSelection, RangesMoveTheAnchorOfTheirKindAndLeaveTheCurrentClip) {
    WithHooks w;
    w.view.selectClip(w.clipById("A"));
    w.view.handleClipRowTap(w.clipById("B"), {true, false});
    // The clicked row moves the anchor of its own kind and leaves the other alone: B sets the clip
    // anchor here, and c1 sets the subclip anchor below.
    EXPECT_EQ(w.view.selection().clipMultiSelectAnchor(), "B");
    EXPECT_FALSE(w.view.selection().subclipMultiSelectAnchor());
    w.view.handleSubclipModifierTap("c1", true);
    EXPECT_EQ(w.view.selection().subclipMultiSelectAnchor(), "c1");
    EXPECT_EQ(w.view.selection().clipMultiSelectAnchor(), "B");
    EXPECT_EQ(w.view.reviewState().selectedVideoId(), "A");
    // The one load comes from selectClip. Shift-clicks change the multi-selection but neither the
    // current clip nor the player.
    EXPECT_EQ(w.loads, std::vector<std::string>{"A"});
    ASSERT_TRUE(w.view.multiSelectOutline("B"));
    EXPECT_EQ(w.view.multiSelectOutline("B")->width, 1.5);
    EXPECT_FALSE(w.view.multiSelectOutline("D"));
}

// The colour workspace has no selection of its own: the list's ticks are its batch, and its ticks are the list's.
TEST(MultiSelection, TheColourWorkspaceWorksOnTheListsMultiSelection) {
    WithHooks w;
    test::TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    ColorViewModel vm({}, nullptr);
    ColorModeController colour(w.rig.store, w.view.reviewState(), w.view.engine(), vm, w.view.colorSelection(),
                               preferences, nullptr);
    const RowClickModifiers ctrl{false, true};
    w.view.handleClipRowTap(w.clipById("C"), ctrl);
    w.view.handleSubclipRowTap(w.clipById("A"), w.clipById("A").subclips[0], ctrl);
    // subclips[0] of A is a2 in stored order, and ticking it makes its clip A a candidate. A comes
    // before C although C was ticked first.
    EXPECT_EQ(colour.batchCandidateClipIds(), (std::vector<std::string>{"A", "C"}));

    colour.selectClip(w.clipById("B"), TapModifier::toggle);
    EXPECT_EQ(w.view.selection().multiSelectedClipIds(), set({"B", "C"}));
    EXPECT_TRUE(w.view.multiSelectOutline("B"));
    // C is one of the ticked clips at this point, yet a replacing click ends the multi-selection.
    colour.selectClip(w.clipById("C"), TapModifier::replace);
    EXPECT_FALSE(w.view.hasMultiSelection());
}

TEST(MultiSelection, SelectAllVisibleReplacesBothSetsPerMode) {
    struct Case {
        Mode mode;
        std::set<std::string> clips;
        std::set<std::string> subclips;
    } cases[] = {
        {Mode::plain, set({"A", "B", "C"}), set({"a1", "a1b", "a2", "c1"})},
        {Mode::subclips, {}, set({"a1", "a1b", "a2", "c1"})},
        {Mode::selected, set({"B"}), set({"a2", "c1"})},
    };
    for (const Case& c : cases) {
        WorkspaceRig w(shoot());
        // "gone" names no clip of the shoot and A is not listed in two of the modes. Either one
        // surviving would show that the old set was merged rather than replaced; the anchor,
        // however, must survive.
        w.view.selection().multiSelectedClipIds.set({"A", "gone"});
        w.view.selection().clipMultiSelectAnchor.set("A");
        setMode(w.view.reviewState(), c.mode);
        w.view.selectAllVisible();
        EXPECT_EQ(w.view.selection().multiSelectedClipIds(), c.clips);
        EXPECT_EQ(w.view.selection().multiSelectedSubclipIds(), c.subclips);
        EXPECT_EQ(w.view.selection().clipMultiSelectAnchor(), "A");
    }
}

TEST(SubclipEditing, ClickingTheCurrentClipLeavesEditingWithoutReloading) {
    WithHooks w;
    const VideoItem& a = w.clipById("A");
    w.view.selectClip(a);
    EXPECT_EQ(w.loads, std::vector<std::string>{"A"});
    EXPECT_EQ(w.filmstrips, std::vector<std::string>{"A"});
    // subclips[1] is a1 in stored order. Entering it copies its range, 1.0 to 2.0, into the draft
    // marks.
    w.view.enterSubclip(a.subclips[1]);
    EXPECT_EQ(w.view.selection().activeSubclipId(), "a1");
    EXPECT_TRUE(w.view.isEditingSubclip());
    EXPECT_EQ(w.view.draft().in(), 1.0);
    EXPECT_EQ(w.view.draft().out(), 2.0);

    // Focus is dropped by hand so that the click can be seen to restore it. The first click also
    // ends editing and clears both marks; the second finds nothing to end and still has to restore
    // focus.
    w.view.selection().keyboardFocused.set(false);
    w.view.handleClipRowTap(a, {});
    EXPECT_FALSE(w.view.selection().activeSubclipId() || w.view.draft().in() || w.view.draft().out());
    EXPECT_TRUE(w.view.selection().keyboardFocused());
    w.view.selection().keyboardFocused.set(false);
    w.view.handleClipRowTap(a, {});
    EXPECT_TRUE(w.view.selection().keyboardFocused());
    EXPECT_EQ(w.loads.size(), 1u);
}

TEST(SubclipEditing, APlainClickOnASubclipOfAnotherClipSelectsItThenEntersWhenLoaded) {
    WithHooks w;
    std::vector<std::string> waits;
    // Replaces the whole set of hooks, this time with the third one recording and the filmstrip
    // one left empty.
    w.view.setPlayerPaneHooks({[&](const VideoItem& c) { w.loads.push_back(c.id); }, {},
                               [&](const VideoItem& c, const Subclip& s) { waits.push_back(c.id + "/" + s.id); }});
    w.view.selectClip(w.clipById("A"));
    // Starts editing a2 and puts B in the multi-selection, so the checks after the click on c1 can
    // show that it ends both.
    w.view.enterSubclip(w.clipById("A").subclips[0]);
    w.view.selection().multiSelectedClipIds.set({"B"});
    const VideoItem& c = w.clipById("C");
    w.view.handleSubclipRowTap(c, c.subclips[0], {});
    EXPECT_EQ(w.view.reviewState().selectedVideoId(), "C");
    EXPECT_EQ(w.loads, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(waits, std::vector<std::string>{"C/c1"});
    EXPECT_FALSE(w.view.selection().activeSubclipId());  // entered by the player pane once C has loaded
    EXPECT_FALSE(w.view.hasMultiSelection());

    // On the current clip it enters at once.
    w.view.handleSubclipRowTap(c, c.subclips[0], {});
    // C is already the current clip, so the view enters c1 itself. The third hook is not used
    // again, and waits keeps its single entry.
    EXPECT_EQ(w.view.selection().activeSubclipId(), "c1");
    EXPECT_EQ(w.view.activeSubclip()->id, "c1");
    EXPECT_EQ(waits.size(), 1u);
}

TEST(SubclipEditing, DeletingTheActiveSubclipEndsEditingAndLeavesTheMultiSelection) {
    WithHooks w;
    w.view.selectClip(w.clipById("A"));
    w.view.enterSubclip(w.clipById("A").subclips[1]);
    // c1 belongs to another clip and must stay in the set when a1 is deleted and taken out of it.
    w.view.selection().multiSelectedSubclipIds.set({"a1", "c1"});
    w.view.deleteSubclip(w.clipById("A"), "a1");
    EXPECT_FALSE(w.view.selection().activeSubclipId() || w.view.draft().in() || w.view.draft().out());
    EXPECT_EQ(w.view.selection().multiSelectedSubclipIds(), set({"c1"}));
    EXPECT_EQ(w.clipById("A").subclips.size(), 2u);
    // The deletion is a store edit, so one undo brings the subclip back.
    w.rig.store.undo();
    EXPECT_EQ(w.clipById("A").subclips.size(), 3u);
}

// The marks keep at least 0.05 s between them, and the mark being set is the one that gives way:
// in at 5 with out at 3 becomes 2.95, and out at 1 with in at 4 becomes 4.05. Out is otherwise
// capped at the clip's 10 s, but the gap outranks that cap, so with in at 9.98 an out of 10
// becomes 10.03.
TEST(DraftMarks, InAndOutAreClampedToEachOtherAndTheClip) {
    struct Case {
        const char* name;
        std::optional<double> in, out;
        bool setsIn;
        double t;
        std::optional<double> expectIn, expectOut;
    } cases[] = {
        {"in below zero", {}, {}, true, -3, 0.0, {}},
        {"in stays before out", {}, 3.0, true, 5, 2.95, 3.0},
        {"out bounded by the clip", {}, {}, false, 20, {}, 10.0},
        {"out at least 0.05 without in", {}, {}, false, 0, {}, 0.05},
        {"out after in", 4.0, {}, false, 1, 4.0, 4.05},
        {"out past the clip end when in is near it", 9.98, {}, false, 10, 9.98, 10.03},
    };
    for (const Case& c : cases) {
        WorkspaceRig w(shoot());
        w.view.draft().setMarks(c.in, c.out);
        if (c.setsIn) {
            w.view.setDraftIn(c.t);
        } else {
            // Setting out needs the clip for its duration; setting in takes just the time.
            w.view.setDraftOut(c.t, w.clipById("A"));
        }
        // Presence is asserted first, so a missing mark stops the test before the values below are
        // dereferenced.
        ASSERT_EQ(w.view.draft().in().has_value(), c.expectIn.has_value()) << c.name;
        ASSERT_EQ(w.view.draft().out().has_value(), c.expectOut.has_value()) << c.name;
        if (c.expectIn) {
            EXPECT_NEAR(*w.view.draft().in(), *c.expectIn, 1e-9) << c.name;
        }
        if (c.expectOut) {
            EXPECT_NEAR(*w.view.draft().out(), *c.expectOut, 1e-9) << c.name;
        }
    }
}

TEST(DraftMarks, TheSetterNeedsASelectedClip) {
    WorkspaceRig w(shoot());
    // With no current clip there is no duration to clamp against, so the setter comes back empty
    // and callers must test it before calling. Once A is selected, 30 is cut to its 10 s.
    EXPECT_FALSE(w.view.draftOutSetter());
    w.view.reviewState().setSelectedVideoId("A");
    auto setOut = w.view.draftOutSetter();
    ASSERT_TRUE(setOut);
    setOut(30);
    EXPECT_EQ(w.view.draft().out(), 10.0);
}

TEST(DraftMarks, AnUnknownDurationFallsBackToThePlayersDuration) {
    test::TempDir dir;
    const auto media = test::makeClipAtRate(dir, "25");
    VideoItem unprobed = clip("U");
    // Zero means the duration is unknown. Taken literally as the clip's end, it would hold out at
    // the 0.05 minimum.
    unprobed.durationSeconds = 0;
    unprobed.sourcePath = media.string();
    WorkspaceRig w({unprobed});
    // The load must finish before the mark is set, since the fallback reads the duration from the
    // engine.
    test::await(w.view.engine().load(media));
    const double playerEnd = w.view.engine().duration().seconds();
    // Makes sure the player's end lies clearly above the 0.05 floor, so the final comparison can't
    // pass on the minimum alone.
    ASSERT_GT(playerEnd, 0.2);
    w.view.setDraftOut(30, w.clipById("U"));
    EXPECT_NEAR(*w.view.draft().out(), playerEnd, 1e-9);
}

TEST(ActiveRange, MeasuresTheSubclipWhileEditing) {
    WorkspaceRig w(shoot());
    EXPECT_EQ(w.view.activeRangeDuration(), 0);  // nothing loaded
    w.view.reviewState().setSelectedVideoId("A");
    // a2 runs from 1.0 to 2.0, so the active range measures 1.0 even with nothing loaded in the
    // player.
    w.view.selection().activeSubclipId.set("a2");
    EXPECT_EQ(w.view.activeRangeDuration(), 1.0);
    EXPECT_EQ(w.view.activeRangePosition(), 0.0);  // the player at 0 clamps to the subclip's start
    w.view.selection().activeSubclipId.set("c1");               // not a subclip of the current clip
    // A set id is not enough to count as editing: it has to name a subclip of the current clip,
    // and c1 belongs to C.
    EXPECT_FALSE(w.view.isEditingSubclip());
    EXPECT_TRUE(w.view.playerOverlayVisible());
}

TEST(RowCounts, FilterBarCountsPerListMode) {
    std::vector<VideoItem> clips;
    for (int i = 0; i < 12; ++i) {
        std::vector<Subclip> subs;
        // Clips c0 to c4 get one subclip each, giving 12 clips, 5 subclips and 17 items in all.
        if (i < 5) subs.push_back(sub("s" + std::to_string(i), 1));
        clips.push_back(clip("c" + std::to_string(i), subs));
    }
    struct Case {
        Mode mode;
        int total;
    } cases[] = {{Mode::plain, 12}, {Mode::subclips, 5}, {Mode::selected, 17}};
    for (const Case& c : cases) {
        WorkspaceRig w(clips);
        setMode(w.view.reviewState(), c.mode);
        EXPECT_EQ(w.view.totalRowCount(), c.total);
        // Plain mode counts clips alone, 12, although subclips have rows there too. Under the
        // Selected filter the total covers clips and subclips, 17, while none is selected for
        // export, so 0 are visible.
        EXPECT_EQ(w.view.visibleRowCount(), int(c.mode == Mode::plain ? 12 : c.mode == Mode::subclips ? 5 : 0));
    }
}

}  // namespace
}  // namespace dorvik
