/*
 * Checks that the sidebar's list model tells its view no more than what changed. Each test edits a
 * real store through the project edits, or calls the model directly, and then reads the signals
 * caught by two spies: dataChanged for rows that stay, modelReset when rows come or go. Row
 * numbers follow the flat list in which each clip is followed by its subclips.
 */
#include "reframe_ui/ReframeSidebarListModel.h"

#include "store/ClipEdits.h"
#include "store/StoreFakes.h"
#include "store/SubclipEdits.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace rs = dorvik::reframe_sidebar;

namespace {

VideoItem clip(const std::string& id, std::vector<std::string> subclips = {}) {
    VideoItem v;
    v.id = id;
    v.fileName = id + ".mov";
    for (std::size_t i = 0; i < subclips.size(); ++i) {
        Subclip s;
        s.id = subclips[i];
        s.sourceVideoId = id;
        s.creationIndex = int64_t(i) + 1;
        // Subclips start unselected, so the selects filter has nothing to show until a test marks
        // something.
        s.selectedForExport = false;
        v.subclips.push_back(s);
    }
    return v;
}

// Rows A, a1, a2, B, C, c1.
struct Rig {
    StoreRig store;
    ReframeSidebarListModel model{store.store};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};

    Rig() {
        Project p;
        p.id = "P";
        p.videos = ClipList({clip("A", {"a1", "a2"}), clip("B"), clip("C", {"c1"})});
        store.store.setProject(p);
        // Loading the project reaches the model and its signals are caught too. Clearing both
        // spies afterwards lets a test count only its own edits.
        resets.clear();
        changes.clear();
    }
    // The rows each dataChanged named, in order.
    std::vector<int> touched() const {
        // Each signal's range is spread out with both ends included, and repeats are kept. A model
        // that named rows 0 to 3 for a change in row 3 would give four entries and fail.
        std::vector<int> rows;
        for (const QList<QVariant>& change : changes) {
            const auto first = change[0].value<QModelIndex>().row();
            const auto last = change[1].value<QModelIndex>().row();
            for (int r = first; r <= last; ++r) rows.push_back(r);
        }
        return rows;
    }
};

}  // namespace

// Renaming c1 names row 5 but not row 4, its clip, and a change to clip A leaves its subclip rows
// alone.
TEST(ReframeSidebarListModel, AnEditTouchesOnlyTheRowsItChanged) {
    struct Case {
        const char* what;
        ProjectEdit<> edit;
        std::vector<int> rows;
    } cases[] = {
        {"a clip's rating", clip_edits::setRating("B", 4), {3}},
        {"a clip with subclips, its own field", clip_edits::toggleFavorite("A"), {0}},
        {"a subclip's label", subclip_edits::renameSubclip("C", "c1", std::string("Wide")), {5}},
    };
    for (Case& c : cases) {
        Rig rig;
        // The edit is moved into the store, so each case can be applied only once, and a new Rig
        // keeps the cases apart.
        rig.store.store.apply(std::move(c.edit));
        EXPECT_EQ(rig.resets.count(), 0) << c.what;
        EXPECT_EQ(rig.touched(), c.rows) << c.what;
    }
    // The edited record is the one drawn.
    Rig rig;
    rig.store.store.apply(subclip_edits::renameSubclip("C", "c1", std::string("Wide")));
    EXPECT_EQ(rig.model.data(rig.model.index(5), Qt::DisplayRole).toString(), "Wide");
}

TEST(ReframeSidebarListModel, RowsThatComeOrGoResetAndTheFilterFollowsSelects) {
    Rig rig;
    ASSERT_EQ(rig.model.rowCount(), 6);
    EXPECT_EQ(rig.model.rowOf({"C", "c1"}), 5);
    // The subclip id alone is not enough: c1 exists, but not under B.
    EXPECT_EQ(rig.model.rowOf({"B", "c1"}), -1);
    // Row 2 is a2, the last row of clip A, while row 1 still has a2 after it.
    EXPECT_TRUE(rig.model.endsClip(2));
    EXPECT_FALSE(rig.model.endsClip(1));

    // Rejecting B takes away row 3, so clip C moves up from row 4 to row 3.
    rig.store.store.apply(clip_edits::toggleRejected("B"));
    EXPECT_EQ(rig.resets.count(), 1);
    EXPECT_EQ(rig.model.rowCount(), 5);
    EXPECT_EQ(rig.model.clipCount(), 2u);
    EXPECT_EQ(rig.model.rowOf({"C", std::nullopt}), 3);

    rig.model.setFilter(rs::Filter::selects);
    EXPECT_EQ(rig.model.rowCount(), 0);
    // Selecting the clip brings its subclip row along, although c1 itself is not selected.
    rig.store.store.apply(clip_edits::toggleSelectedForExport("C"));
    EXPECT_EQ(rig.model.rowCount(), 2);
    EXPECT_EQ(rig.model.rowAt(1).item(), (ReframeSelectionItem{"C", "c1"}));
}

TEST(ReframeSidebarListModel, MarksTouchOnlyTheRowsWhoseHighlightMoved) {
    Rig rig;
    rig.model.setMarks(std::string("A"), std::nullopt, {});
    EXPECT_EQ(rig.touched(), (std::vector<int>{0}));
    EXPECT_EQ(rig.model.highlight(0), rs::Highlight::open);

    rig.changes.clear();
    rig.model.setMarks(std::string("A"), std::string("a2"), {{"B", std::nullopt}});
    // Row 0 loses the open mark to its subclip in row 2, and row 3 gains the multi-selection mark;
    // row 1 stays as it was.
    EXPECT_EQ(rig.touched(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(rig.model.highlight(2), rs::Highlight::open);
    EXPECT_EQ(rig.model.highlight(3), rs::Highlight::multiSelected);
    EXPECT_EQ(rig.model.highlight(0), rs::Highlight::none);

    // A tick more among many: one row.
    rig.changes.clear();
    rig.model.setMarks(std::string("A"), std::string("a2"), {{"B", std::nullopt}, {"C", "c1"}});
    EXPECT_EQ(rig.touched(), (std::vector<int>{5}));
    rig.changes.clear();
    rig.model.setMarks(std::string("A"), std::string("a2"), {{"B", std::nullopt}, {"C", "c1"}});
    // Setting the same marks again must not cause a redraw.
    EXPECT_TRUE(rig.touched().empty());
}
