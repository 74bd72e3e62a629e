/*
 * Checks the list model that presents clips and their subclips as one flat run of rows. The tests
 * change the view's state or the store, then read roles back and count the model's signals. The
 * counts tell a full reset, for rows that come, go or move, from a data change that leaves the
 * rows in place.
 */
#include "WorkspaceRig.h"

#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "workspace/MixedSidebarListModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;
using Model = MixedSidebarListModel;

// A stores s2 before s1, yet s1 is expected first, so row order is not storage order. Only s1 has
// a label; s2 falls back to its number, "Subclip 7". The length of s1 is 4 − 1.5 = 2.5.
std::vector<VideoItem> twoClips() {
    Subclip labelled = sub("s1", 4, 1.5, 4);
    labelled.label = "Wide";
    labelled.rating = 2;
    return {clip("A", {sub("s2", 7), labelled}, 3), clip("B")};
}

QVariant at(const Model& model, int row, int role) { return model.data(model.index(row), role); }

TEST(MixedSidebarListModel, OneRowPerListRowWithWhatTheRowsDraw) {
    WorkspaceRig w(twoClips());
    Model model(w.view);
    ASSERT_EQ(model.rowCount(), 4);
    struct Case {
        int row;
        int role;
        QVariant expected;
    } cases[] = {
        {0, Model::RowIdRole, "clip-A"},     {0, Qt::DisplayRole, "A.mov"},     {0, Model::IsSubclipRole, false},
        {0, Model::RatingRole, 3},           {0, Model::DurationRole, 10.0},    {0, Model::SubclipIdRole, QString()},
        {1, Model::RowIdRole, "sub-s1"},     {1, Model::SubclipLabelRole, "Wide"}, {1, Model::ClipIdRole, "A"},
        {1, Model::RatingRole, 2},           {1, Model::DurationRole, 2.5},     {1, Model::CreationIndexRole, 4},
        {2, Model::SubclipLabelRole, "Subclip 7"}, {2, Model::FileNameRole, "A.mov"}, {3, Model::RowIdRole, "clip-B"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(model, c.row, c.role), c.expected) << c.row << " " << c.role;
    EXPECT_EQ(model.indexOfRow(SidebarRowId::subclip("s2", "A")), 2);
    // The clip is part of a subclip row's identity: s2 under the wrong clip is not found and gives
    // -1.
    EXPECT_EQ(model.indexOfRow(SidebarRowId::subclip("s2", "B")), -1);
    EXPECT_EQ(model.rowAt(3).video->id, "B");
}

TEST(MixedSidebarListModel, ResetsWhenRowsChangeOrMoveAndRefreshesDataAndSelectionMarks) {
    WorkspaceRig w(twoClips());
    Model model(w.view);
    // The spies are attached after the model is built, so they count only what the steps below
    // cause.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy marks(&model, &QAbstractItemModel::dataChanged);

    w.view.reviewState().setSubclipsView(true);
    EXPECT_EQ(model.rowCount(), 2);
    w.view.reviewState().setSubclipsView(false);
    EXPECT_EQ(resets.count(), 2);
    // Under the name sort a rating moves no row: the rows only report new data.
    w.rig.store.apply(clip_edits::setRating("B", 5));
    EXPECT_EQ(at(model, 3, Model::RatingRole), 5);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_GE(marks.count(), 1);
    // Under the rating sort the same edit moves rows.
    w.view.reviewState().setSort(ClipSort::rating);
    // B's 5 now beats A's 3, so switching the sort moves rows and causes the third reset.
    EXPECT_EQ(model.rowAt(0).video->id, "B");
    // Dropping B to 1 puts it below A's 3. B ends in row 3, after A and its two subclips.
    w.rig.store.apply(clip_edits::setRating("B", 1));
    EXPECT_EQ(model.rowAt(0).video->id, "A");
    EXPECT_EQ(at(model, 3, Model::RatingRole), 1);
    // Two resets from the view switches, one from the sort and one from this last rating.
    EXPECT_EQ(resets.count(), 4);

    // Forgets the signals of the edits above, so the count below covers just the two selection
    // changes.
    marks.clear();
    w.view.reviewState().setSelectedVideoId("A");
    w.view.selection().multiSelectedSubclipIds.set({"s2"});
    EXPECT_GE(marks.count(), 2);
    EXPECT_EQ(at(model, 0, Model::IsCurrentRole), true);
    EXPECT_EQ(at(model, 3, Model::IsCurrentRole), false);
    EXPECT_EQ(at(model, 2, Model::InMultiSelectionRole), true);
    EXPECT_EQ(at(model, 1, Model::InMultiSelectionRole), false);
}

// The list listens to the selection only: hovering the player, moving the draft marks, the filmstrip's
// progress and the panels notify their own listeners and leave the list's rows alone.
TEST(MixedSidebarListModel, StateOutsideTheSelectionDoesNotTouchTheList) {
    WorkspaceRig w(twoClips());
    Model model(w.view);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Watching the selection itself as well shows that the silence starts at the source and is not
    // the model ignoring a signal.
    QSignalSpy selection(&w.view.selection(), &ListSelection::changed);
    w.view.hover().hoveringPlayer.set(true);
    w.view.draft().setMarks(1.0, 2.5);
    w.view.filmstrip().generating.set(true);
    w.view.panels().subclipDrawerOpen.set(true);
    w.view.flags().showShortcuts.set(true);
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(selection.count(), 0);

    w.view.selection().multiSelectedClipIds.set({"B"});
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(data.count(), 1) << "a selection change repaints the marks";
    // The counts run on from the set above, so staying at 1 means that this set added no signal.
    w.view.selection().multiSelectedClipIds.set({"B"});
    EXPECT_EQ(data.count(), 1) << "the same value again notifies nobody";
}

}  // namespace
}  // namespace dorvik
