// Edits that leave every row in place patch the cached rows; the patched rows must equal what a window built
// afresh over the edited project lists, in every list mode, and the model must report exactly those rows.
#include "WorkspaceRig.h"

#include "model/Project.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"
#include "workspace/MixedSidebarListModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace dorvik {
namespace {

using namespace workspace_test;
using Model = MixedSidebarListModel;

// A (rating 1) with a2 (selected) and a1; B (rating 5, selected, favourite); C (rating 3) with c1 (selected,
// favourite); D (rating 4) with d1.
std::vector<VideoItem> shoot() {
    // The marks sit on a2 and c1 while their parents A and C stay unmarked, so the Selected view
    // has to list subclips without their clip: a2, B, c1. That puts B at row 1, the span its
    // rating case expects. Inside A, a2 is stored ahead of a1 although its number is higher, so
    // stored order and number order differ.
    Subclip a2 = sub("a2", 2);
    a2.selectedForExport = true;
    Subclip c1 = sub("c1", 1);
    c1.selectedForExport = true;
    c1.favorite = true;
    VideoItem b = clip("B", {}, 5);
    b.selectedForExport = true;
    b.favorite = true;
    return {clip("A", {a2, sub("a1", 1)}, 1), b, clip("C", {c1}, 3), clip("D", {sub("d1", 1)}, 4)};
}

// Stands for the two separate list switches of the review state; applyTo turns on at most one of
// them, so a case can't ask for the subclips view and the Selected filter together.
enum class Mode { plain, subclips, selected };

// The list options of one case, kept apart from any view because they are applied twice: to the
// view that lives through the edit and to the one built afterwards. The constructor's defaults let
// a case write {} for the plain, unfiltered list by file name, or name just the leading options
// that matter to it.
struct Settings {
    Settings(Mode mode = Mode::plain, ClipSort sort = ClipSort::filename, RatingFilter rating = RatingFilter::off(),
             bool favoritesOnly = false, std::string search = {})
        : mode(mode), sort(sort), rating(rating), favoritesOnly(favoritesOnly), search(std::move(search)) {}

    Mode mode;
    ClipSort sort;
    RatingFilter rating;
    bool favoritesOnly;
    std::string search;

    // Sets every option, defaults included, so both views end up with the same filters whatever
    // state they started in. A setting applied to just one of them would show up as a row
    // difference that has nothing to do with patching.
    void applyTo(ReviewState& state) const {
        state.setSubclipsView(mode == Mode::subclips);
        state.setSelectedOnly(mode == Mode::selected);
        state.setSort(sort);
        state.setRatingFilter(rating);
        state.setFavoritesOnly(favoritesOnly);
        state.setSearchQuery(search);
    }
};

// Comparing ids ahead of whole rows makes a failure readable: a missing or moved row shows up as a
// short list of names.
std::vector<std::string> ids(const std::vector<MixedSidebarRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id());
    return out;
}

std::vector<std::string> ids(const std::vector<ClipList::Ptr>& clips) {
    std::vector<std::string> out;
    for (const auto& clip : clips) out.push_back(clip->id);
    return out;
}

// Every list of `patched` (read before the edit, so cached, and patched since) against `fresh`.
void expectSameRows(const ProjectLoadedView& patched, const ProjectLoadedView& fresh) {
    // A size mismatch is reported here without ending the function, so the loop below stops at the
    // shorter list to keep its indexing in range. It compares the clips behind the pointers,
    // because equal ids alone would miss a patched row that still holds the old rating or note.
    EXPECT_EQ(ids(patched.visibleVideos()), ids(fresh.visibleVideos()));
    for (std::size_t i = 0; i < std::min(patched.visibleVideos().size(), fresh.visibleVideos().size()); ++i)
        EXPECT_EQ(*patched.visibleVideos()[i], *fresh.visibleVideos()[i]) << i;
    const std::pair<const std::vector<MixedSidebarRow>&, const std::vector<MixedSidebarRow>&> lists[] = {
        {patched.currentRows(), fresh.currentRows()},
        {patched.visibleSubclipRows(), fresh.visibleSubclipRows()},
        {patched.selectsViewRows(), fresh.selectsViewRows()},
    };
    // Each pair holds the same list from both views, so a patch that updated the current rows but
    // left the subclip or Selected rows stale fails here even when the case is in another mode.
    for (const auto& [mine, theirs] : lists) {
        EXPECT_EQ(ids(mine), ids(theirs));
        EXPECT_EQ(mine, theirs);  // the same records with the same values
    }
    EXPECT_EQ(patched.visibleRowIds(), fresh.visibleRowIds());
    EXPECT_EQ(patched.visibleRowCount(), fresh.visibleRowCount());
    EXPECT_EQ(patched.totalRowCount(), fresh.totalRowCount());
}

// Appends a clip of rating 2 without subclips. The id is captured by value, since the edit runs,
// and may be redone, after this function has returned.
ProjectEdit<> addClip(const std::string& id) {
    return {true, false, [id](Project& p, ProjectEdit<>::Date) { p.videos.push_back(clip(id, {}, 2)); }};
}

TEST(RowPatch, EditsThatKeepEveryRowInPlacePatchThemAndOthersRebuild) {
    using Edit = std::function<void(ProjectStore&)>;
    // Wraps an edit of whatever type in one callable type, so clip edits, subclip edits and undo
    // or redo steps fit the same table. The edit is copied into the closure and applied when the
    // case runs, not while the table is built.
    const auto apply = [](auto edit) { return Edit([edit](ProjectStore& s) { s.apply(edit); }); };
    // Leaves the project as it was but with the edit waiting to be redone, which is the starting
    // point a redo case needs.
    const auto undoAfter = [](auto edit) {
        return Edit([edit](ProjectStore& s) {
            s.apply(edit);
            s.undo();
        });
    };
    // One edit with the way the rows should react. Spans are inclusive row numbers. By file name
    // the rows are A 0, its subclips 1 and 2, B 3, C 4, c1 5, D 6, d1 7, so rating A gives {0, 2}:
    // the clip's row and its subclips' rows. With three stars as the filter A's rows drop out, B
    // becomes row 0, and C with c1 becomes {1, 2}. By rating the order is B, D, d1, C, c1, hence
    // {3, 4} for C.
    struct Case {
        const char* name;
        Settings settings;
        Edit before;  // untimed: done before the rows are read
        Edit edit;
        bool patched;
        std::vector<std::pair<int, int>> spans;  // of the current list, when patched
        const char* current = "C";  // the current clip afterwards: the next listed row when the edit hides "C"
    } cases[] = {
        {"rating under the name sort", {}, {}, apply(clip_edits::setRating("A", 2)), true, {{0, 2}}},
        {"flag on a clip without subclips", {}, {}, apply(clip_edits::toggleFavorite("B")), true, {{3, 3}}},
        {"note under the import sort", {Mode::plain, ClipSort::imported}, {}, apply(clip_edits::setNotes("C", "Wide")),
         true, {{4, 5}}},
        {"tag under the duration sort", {Mode::plain, ClipSort::duration}, {}, apply(clip_edits::addTag("D", "dusk")),
         true, {{6, 7}}},
        {"two clips in one batch", {},  {},
         Edit([](ProjectStore& s) {
             // A and D aren't neighbours, so one batch yields two spans and leaves rows 3 to 5
             // unreported.
             s.apply(ProjectEditBatch{}.add(clip_edits::setRating("A", 4)).add(clip_edits::setRating("D", 2)));
         }),
         true, {{0, 2}, {6, 7}}},
        {"flag under the rating sort", {Mode::plain, ClipSort::rating}, {}, apply(clip_edits::toggleFavorite("C")), true,
         {{3, 4}}},
        {"subclip label", {}, {}, apply(subclip_edits::renameSubclip("A", "a2", "Boat")), true, {{0, 2}}},
        {"an edit of no clip", {}, {}, apply(clip_edits::setRating("nobody", 3)), true, {}},
        {"undo of a rating", {}, apply(clip_edits::setRating("C", 5)), Edit([](ProjectStore& s) { s.undo(); }), true,
         {{4, 5}}},
        {"rating kept inside the star filter", {Mode::plain, ClipSort::filename, RatingFilter::threshold(3)}, {},
         apply(clip_edits::setRating("C", 4)), true, {{1, 2}}},
        {"subclip rating in the subclips view", {Mode::subclips}, {}, apply(subclip_edits::setSubclipRating("C", "c1", 2)),
         true, {{2, 2}}},
        {"rating of a selected clip in the Selected view", {Mode::selected}, {}, apply(clip_edits::setRating("B", 4)),
         true, {{1, 1}}},
        {"edit of a clip the filter hides", {Mode::plain, ClipSort::filename, RatingFilter::threshold(3)}, {},
         apply(clip_edits::setNotes("A", "Soft")), true, {}},
        // Rows would come, go or move: the rows are rebuilt.
        {"rating under the rating sort", {Mode::plain, ClipSort::rating}, {}, apply(clip_edits::setRating("A", 5)), false, {}},
        {"rating the star filter drops", {Mode::plain, ClipSort::filename, RatingFilter::threshold(3)}, {},
         apply(clip_edits::setRating("C", 2)), false, {}, "D"},
        {"rating the star filter takes in", {Mode::plain, ClipSort::filename, RatingFilter::threshold(3)}, {},
         apply(clip_edits::setRating("A", 3)), false, {}},
        {"parent rating drops an unrated subclip", {Mode::subclips, ClipSort::filename, RatingFilter::threshold(3)}, {},
         apply(clip_edits::setRating("D", 1)), false, {}},
        {"favourite the favourites filter drops", {Mode::subclips, ClipSort::filename, RatingFilter::off(), true}, {},
         apply(subclip_edits::toggleSubclipFavorite("C", "c1")), false, {}},
        {"select mark in the Selected view", {Mode::selected}, {}, apply(clip_edits::toggleSelectedForExport("C")), false, {}},
        {"note the search then finds", {Mode::plain, ClipSort::filename, RatingFilter::off(), false, "dusk"}, {},
         apply(clip_edits::setNotes("A", "Dusk light")), false, {}},
        {"subclip added", {}, {}, apply(subclip_edits::addSubclip("B", 1, 2)), false, {}},
        {"subclip deleted", {}, {}, apply(subclip_edits::deleteSubclip("A", "a1")), false, {}},
        {"clip added", {}, {}, apply(addClip("E")), false, {}},
        {"undo of an import", {}, apply(addClip("E")), Edit([](ProjectStore& s) { s.undo(); }), false, {}},
        {"redo of an import", {}, undoAfter(addClip("E")), Edit([](ProjectStore& s) { s.redo(); }), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store and view, so undo history and cached rows can't carry over
        // from the case before.
        WorkspaceRig w(shoot());
        c.settings.applyTo(w.view.reviewState());
        // Has to run before the lists are read and the signals are watched; otherwise its own row
        // changes would be counted with those of the edit under test.
        if (c.before) c.before(w.rig.store);
        Model model(w.view);
        // The selection is set before the edit so that both outcomes, a patch and a rebuild, are
        // checked for keeping it.
        w.view.reviewState().setSelectedVideoId("C");
        w.view.selection().multiSelectedClipIds.set({"A", "D"});
        w.view.selection().multiSelectedSubclipIds.set({"c1"});
        // Every list cached, so each is patched or dropped.
        (void)w.view.visibleVideos(), (void)w.view.visibleSubclipRows(), (void)w.view.selectsViewRows();
        (void)w.view.visibleRowIds(), (void)w.view.totalRowCount();

        // Watching starts once the setup is over, so the counts below belong to the single edit of
        // the case.
        QSignalSpy rebuilt(&w.view, &ProjectLoadedView::rowsChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        std::vector<std::pair<int, int>> spans;
        QObject::connect(&w.view, &ProjectLoadedView::rowsPatched, &model,
                         [&](int first, int last) { spans.emplace_back(first, last); });
        std::vector<std::pair<int, int>> dataSpans;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             // In Qt an empty role list means that all data of the rows may have
                             // changed. Signals that name particular roles are left out, so just
                             // the whole-row updates are matched with the spans.
                             if (roles.isEmpty()) dataSpans.emplace_back(from.row(), to.row());
                         });
        c.edit(w.rig.store);

        // A rebuild must be announced exactly once, and a patch must not announce one at all. An
        // edit that touches no listed row still counts as patched, with an empty span list.
        EXPECT_EQ(rebuilt.count(), c.patched ? 0 : 1);
        if (c.patched) {
            EXPECT_EQ(spans, c.spans);
            EXPECT_EQ(dataSpans, c.spans);
            EXPECT_EQ(resets.count(), 0);
        }
        // Built after the edit on the same store, so it has no rows from before and serves as the
        // reference for what the lists should hold.
        ProjectLoadedView fresh{w.rig.store, w.monitors, silentPlayer()};
        c.settings.applyTo(fresh.reviewState());
        expectSameRows(w.view, fresh);
        // Stops the test on a differing count, because the loop indexes the fresh rows by the
        // model's row numbers.
        ASSERT_EQ(model.rowCount(), int(fresh.currentRows().size()));
        for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.rowAt(row), fresh.currentRows()[std::size_t(row)]);
        EXPECT_EQ(w.view.reviewState().selectedVideoId(), c.current);
        // The multi-selection outlives even an edit that hides a member: in the favourites case c1
        // leaves the list but stays in the set.
        EXPECT_EQ(w.view.selection().multiSelectedClipIds(), (std::set<std::string>{"A", "D"}));
        EXPECT_EQ(w.view.selection().multiSelectedSubclipIds(), (std::set<std::string>{"c1"}));
    }
}

// Rows read for the first time after an edit come from the same clips as the rows already cached.
TEST(RowPatch, ListsReadAfterAPatchAgreeWithThePatchedOnes) {
    WorkspaceRig w(shoot());
    Model model(w.view);
    // Both edits touch C, so the second patch has to build on the first; starting from the old
    // clip would lose the new rating.
    w.rig.store.apply(clip_edits::setRating("C", 2));
    w.rig.store.apply(subclip_edits::renameSubclip("C", "c1", "Pier"));
    ProjectLoadedView fresh{w.rig.store, w.monitors, silentPlayer()};
    expectSameRows(w.view, fresh);
    // Row 5 is c1, after A with two subclips, B and C. The rating change doesn't move it under the
    // name order.
    EXPECT_EQ(model.data(model.index(5), Model::SubclipLabelRole), "Pier");
}

}  // namespace
}  // namespace dorvik
