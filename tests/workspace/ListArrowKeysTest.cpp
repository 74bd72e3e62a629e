/*
 * Walks the list selection with single steps up and down and checks where it lands. Each move
 * returns the index of the new row, or nothing when there is nowhere to go, and the view's own
 * selection is read back to confirm it.
 */
#include "WorkspaceRig.h"

#include "workspace/ListArrowKeys.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

// A with subclips a1, a2; B; C with c1. Plain list by file name: A, a1, a2, B, C, c1.
std::vector<VideoItem> shoot() { return {clip("A", {sub("a1", 1), sub("a2", 2)}), clip("B"), clip("C", {sub("c1", 1)})}; }

// The subclip is asked first, since a selected subclip row belongs to a clip that may be selected
// too. The text has the form of the rows' ids, so the two can be compared; it is empty with
// nothing selected.
std::string selectedRowId(const ProjectLoadedView& view) {
    if (view.selection().activeSubclipId()) return "sub-" + *view.selection().activeSubclipId();
    return view.reviewState().selectedVideoId() ? "clip-" + *view.reviewState().selectedVideoId() : "";
}

TEST(ListArrowKeys, DownAndUpWalkEveryVisibleRowAndStopAtTheEnds) {
    WorkspaceRig w(shoot());
    std::vector<std::string> walked;
    // Nothing selected: Down starts at the first row.
    while (const auto row = list_arrow_keys::moveSelection(w.view, 1)) {
        EXPECT_EQ(w.view.currentRows()[*row].id(), selectedRowId(w.view));
        walked.push_back(selectedRowId(w.view));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"clip-A", "sub-a1", "sub-a2", "clip-B", "clip-C", "sub-c1"}));
    EXPECT_EQ(list_arrow_keys::moveSelection(w.view, 1), std::nullopt) << "the last row stays";
    // The last row is 5, so one step up gives 4, the row of C.
    EXPECT_EQ(list_arrow_keys::moveSelection(w.view, -1), std::optional<std::size_t>(4));
    EXPECT_EQ(selectedRowId(w.view), "clip-C") << "leaving a subclip row for its clip";
    EXPECT_FALSE(w.view.selection().activeSubclipId());
}

TEST(ListArrowKeys, UpWithoutAVisibleSelectionTakesTheLastRowAndAMultiSelectionCollapses) {
    WorkspaceRig w(shoot());
    w.view.reviewState().setSubclipsView(true);
    // The subclips view holds a1, a2 and c1, so the last row is 2.
    EXPECT_EQ(list_arrow_keys::moveSelection(w.view, -1), std::optional<std::size_t>(2));
    EXPECT_EQ(selectedRowId(w.view), "sub-c1");

    WorkspaceRig plain(shoot());
    plain.view.handleClipRowTap(plain.clipById("A"), {});
    // This tap keeps A and adds B. The next step down goes to a1, right below A, and not to C
    // below B.
    plain.view.handleClipRowTap(plain.clipById("B"), {true, false});
    ASSERT_EQ(plain.view.selection().multiSelectedClipIds().size(), 2u);
    ASSERT_TRUE(list_arrow_keys::moveSelection(plain.view, 1));
    EXPECT_EQ(selectedRowId(plain.view), "sub-a1") << "from A, the row the range started at";
    EXPECT_TRUE(plain.view.selection().multiSelectedClipIds().size() <= 1u) << "a plain move is a plain click";

    WorkspaceRig empty({});
    EXPECT_EQ(list_arrow_keys::moveSelection(empty.view, 1), std::nullopt);
}

}  // namespace
}  // namespace dorvik
