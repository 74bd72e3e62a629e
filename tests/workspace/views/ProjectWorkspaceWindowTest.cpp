#include "workspace/views/ProjectWorkspaceWindow.h"

#include "app/views/TabTipBanner.h"
#include "color/engine/ColorPresetStore.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/ui/views/ColorClipSidebar.h"
#include "color/ui/views/ColorModeView.h"
#include "platform/base/DriveCalls.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/views/ReframeClipSidebar.h"
#include "reframe_ui/views/ReframeModeView.h"
#include "platform/Background.h"
#include "platform/WorkerPool.h"
#include "review/ColorThumbnails.h"
#include "review/PlayerEngine.h"
#include "review_ui/views/FilterBar.h"
#include "review_ui/views/SubclipListView.h"
#include "store/ProjectStore.h"
#include "store/ClipEdits.h"
#include "store/SubclipEdits.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/SubclipThumbnails.h"
#include "workspace/WorkspaceScreens.h"
#include "workspace/views/ClipListDelegate.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/StatusBanner.h"
#include "workspace/views/WorkspaceModeBar.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "workspace/views/WorkspaceFixture.h"

#include <QLabel>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>

using namespace dorvik;
using namespace std::chrono_literals;
using workspace_test::WindowRig;

// Heap trims asked of the allocator, counted; each still trims.
std::atomic<int> heapTrims{0};

extern "C" int malloc_trim(std::size_t pad) noexcept {
    ++heapTrims;
    using Trim = int (*)(std::size_t);
    static const auto next = reinterpret_cast<Trim>(::dlsym(RTLD_NEXT, "malloc_trim"));
    return next ? next(pad) : 0;
}

namespace {

ClipListView& listOf(WindowRig& w) { return *w.window->reviewWorkspace()->clipList(); }

// Clicks the middle of a list row with the given modifiers.
void clickRow(WindowRig& w, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QListView* list = listOf(w).list();
    const QRect r = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(r.isValid()) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, QPoint(r.center().x(), r.top() + 12));
}

int rowOf(WindowRig& w, const std::string& rowId) {
    const MixedSidebarListModel& rows = listOf(w).rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.rowAt(i).id() == rowId) return i;
    return -1;
}

}  // namespace

TEST(ProjectWorkspaceWindow, ListFollowsEachListModeWithItsDividersAndScreenshots) {
    WindowRig w;
    w.show();
    ProjectLoadedView& state = w.window->state();
    ReviewState& review = state.reviewState();
    const struct {
        const char* name;
        bool selectedOnly, subclipsView, large;
    } modes[] = {
        {"workspace-plain-list", false, false, false},
        {"workspace-selected-filter", true, false, false},
        {"workspace-subclips-view", false, true, false},
        {"workspace-large-cards", false, false, true},
    };
    state.selectClip(w.rig.store.project()->videos[0]);
    state.selection().multiSelectedClipIds.set({"clip2"});
    for (const auto& m : modes) {
        review.setSelectedOnly(m.selectedOnly);
        review.setSubclipsView(m.subclipsView);
        review.setUseLargeThumbnails(m.large);
        const MixedSidebarListModel& rows = listOf(w).rows();
        ASSERT_EQ(std::size_t(rows.rowCount()), state.currentRows().size()) << m.name;
        for (int i = 0; i < rows.rowCount(); ++i) EXPECT_EQ(rows.rowAt(i), state.currentRows()[std::size_t(i)]);
        EXPECT_FALSE(listOf(w).showsNoMatchingClipsState());
        w.shot(m.name);
    }
    // Plain list: one divider closes each clip's group; the other modes put one under every row.
    review.setSelectedOnly(false);
    review.setSubclipsView(false);
    const ClipListDelegate& delegate = listOf(w).delegate();
    EXPECT_EQ(delegate.dividerOpacity(rowOf(w, "clip-clip0")), 0);
    EXPECT_EQ(delegate.dividerOpacity(rowOf(w, "sub-clip0-s1")), 0.4);
    EXPECT_EQ(delegate.dividerOpacity(rowOf(w, "clip-clip1")), 0.4);
    review.setSubclipsView(true);
    EXPECT_EQ(delegate.dividerOpacity(0), 0.3);
}

TEST(ProjectWorkspaceWindow, ListColumnOpensAtItsIdealWidthAndKeepsWhatTheUserDrags) {
    WindowRig w;
    // Whatever width the window is first laid out at, the column takes its ideal width, not a share of
    // sizes guessed before the window had one.
    for (const int width : {1000, 1100, 1920}) {
        w.window->resize(width, 720);
        w.show();
        EXPECT_EQ(w.window->reviewWorkspace()->splitter()->sizes().front(), 220) << width;
    }
    QSplitter* split = w.window->reviewWorkspace()->splitter();
    split->setSizes({300, split->width() - 301});
    emit split->splitterMoved(300, 1);
    w.window->resize(1400, 900);
    QApplication::processEvents();
    EXPECT_EQ(split->sizes().front(), 300);
}

TEST(ProjectWorkspaceWindow, EmptyStateOffersClearFilters) {
    WindowRig w;
    w.show();
    ReviewState& review = w.window->state().reviewState();
    review.setSearchQuery("no such clip");
    for (bool subclips : {false, true}) {
        review.setSubclipsView(subclips);
        EXPECT_TRUE(listOf(w).showsNoMatchingClipsState()) << subclips;
    }
    w.shot("workspace-no-matching-clips");
    QTest::mouseClick(listOf(w).clearFiltersButton(), Qt::LeftButton);
    EXPECT_TRUE(review.searchQuery().empty());
    EXPECT_FALSE(listOf(w).showsNoMatchingClipsState());
}

TEST(ProjectWorkspaceWindow, RowClicksReachTheSelectionRules) {
    WindowRig w;
    w.show();
    ProjectLoadedView& state = w.window->state();
    clickRow(w, rowOf(w, "clip-clip1"));
    EXPECT_EQ(state.reviewState().selectedVideoId(), "clip1");
    clickRow(w, rowOf(w, "clip-clip3"), Qt::ControlModifier);
    EXPECT_EQ(state.selection().multiSelectedClipIds(), std::set<std::string>{"clip3"});
    EXPECT_EQ(state.reviewState().selectedVideoId(), "clip1") << "a modified click leaves the current clip";
    clickRow(w, rowOf(w, "clip-clip5"), Qt::ShiftModifier);
    EXPECT_EQ(state.selection().multiSelectedClipIds(), (std::set<std::string>{"clip3", "clip4", "clip5"}));
    EXPECT_EQ(state.selection().multiSelectedSubclipIds().size(), 4u) << "the range takes in the subclips of clip3 and clip4";

    clickRow(w, rowOf(w, "sub-clip1-s0") == -1 ? rowOf(w, "sub-clip0-s0") : rowOf(w, "sub-clip1-s0"));
    EXPECT_TRUE(state.selection().multiSelectedClipIds().empty()) << "a plain click clears the multi-selection";
    EXPECT_EQ(state.reviewState().selectedVideoId(), "clip0");
    EXPECT_EQ(state.selection().activeSubclipId(), "clip0-s0");
    clickRow(w, rowOf(w, "sub-clip4-s2"), Qt::ControlModifier);
    EXPECT_EQ(state.selection().multiSelectedSubclipIds(), std::set<std::string>{"clip4-s2"});
}

TEST(ProjectWorkspaceWindow, ImportAndOutputScreensReplaceTheWorkspaceAndGiveItBack) {
    WindowRig w;
    w.show();
    ProjectLoadedView& state = w.window->state();
    EXPECT_TRUE(w.window->contentShown());
    WorkspaceModeBar* bar = w.window->modeBar();
    EXPECT_TRUE(bar->exportButton()->isEnabled()) << "the shoot has selects";

    QTest::mouseClick(bar->importButton(), Qt::LeftButton);
    EXPECT_TRUE(state.flags().isImporting());
    EXPECT_FALSE(w.window->contentShown());
    ASSERT_NE(w.window->replacingScreen(), nullptr);
    w.bus.post(command::kExport);
    EXPECT_FALSE(state.flags().isExporting()) << "commands are not observed while the import screen is up";
    state.flags().isImporting.set(false);
    EXPECT_TRUE(w.window->contentShown());
    EXPECT_EQ(w.window->replacingScreen(), nullptr);

    w.bus.post(command::kSelectsHandoff);
    EXPECT_TRUE(state.flags().isExporting());
    EXPECT_EQ(state.flags().outputSubMode(), OutputSubMode::handoff);
    state.flags().isExporting.set(false);
    QTest::mouseClick(bar->exportButton(), Qt::LeftButton);
    EXPECT_EQ(state.flags().outputSubMode(), OutputSubMode::export_);
}

TEST(ProjectWorkspaceWindow, ExportButtonWaitsForSelects) {
    WindowRig w(1);
    Project unmarked = *w.rig.store.project();
    unmarked.videos.edit(0, [](VideoItem& c) {
        for (Subclip& s : c.subclips) s.selectedForExport = false;
    });
    w.rig.store.setProject(unmarked);
    w.show();
    QPushButton* button = w.window->modeBar()->exportButton();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Mark clips with S in Review first, then Export or Handoff");
    w.bus.post(command::kExport);
    EXPECT_FALSE(w.window->state().flags().isExporting());
}

TEST(ProjectWorkspaceWindow, BannerTipAndShortcutsOverlay) {
    WindowRig w;
    w.show();
    EXPECT_FALSE(w.window->statusBanner()->isVisible());
    w.rig.store.setStatusMessage(QStringLiteral("Marked 3 clips for export"));
    EXPECT_TRUE(w.window->statusBanner()->isVisible());
    EXPECT_EQ(w.window->statusBanner()->message(), "Marked 3 clips for export");
    w.window->state().flags().showShortcuts.set(true);
    w.shot("workspace-banner-and-shortcuts");
    ASSERT_NE(w.window->shortcutsOverlay(), nullptr);
    w.clock->advanceBy(2800ms);
    EXPECT_FALSE(w.window->statusBanner()->isVisible());

    ASSERT_NE(w.window->tabTip(), nullptr);
    emit w.window->tabTip()->dismissRequested();
    EXPECT_TRUE(w.window->tabTip() == nullptr || !w.window->tabTip()->isVisibleTo(w.window.get()));
    EXPECT_TRUE(w.preferences.hasSeenTabTip(DorvikMode::review));
}

// A status message (a backup written, say) lies over the header bar's free ground: nothing under the pointer
// moves when it comes or goes, and it hides neither the workspace's rows nor any button, with the tip dismissed
// or shown.
TEST(ProjectWorkspaceWindow, TheBannerComesAndGoesWithoutMovingOrHidingAnything) {
    WindowRig w;
    w.show();
    QWidget* content = w.window->content();
    const QWidget* review = w.window->reviewWorkspace();
    for (const bool tipShown : {false, true}) {
        SCOPED_TRACE(tipShown ? "tip shown" : "tip dismissed");
        if (!tipShown) {
            emit w.window->tabTip()->dismissRequested();
            w.window->finishTipMove();
        } else {
            w.window->screens().switchWorkspace(DorvikMode::transcript);
            w.window->finishTipMove();
            ASSERT_NE(w.window->tabTip(), nullptr);
        }
        QApplication::processEvents();
        const QRect before = review->geometry();
        w.rig.store.setStatusMessage(QStringLiteral("Backup written: Harbour Shoot 2026-03-14 09-00-00.qvdorvik"));
        QApplication::processEvents();
        if (!tipShown) w.shot("workspace-backup-banner");
        StatusBanner* banner = w.window->statusBanner();
        ASSERT_TRUE(banner->isVisible());
        EXPECT_EQ(review->geometry(), before);
        const QRect at = banner->geometry();
        EXPECT_GE(at.width(), banner->sizeHint().width()) << "the whole message shows";
        const QWidget* bar = w.window->modeBar();
        EXPECT_LT(at.bottom(), bar->mapTo(content, QPoint(0, 0)).y()) << "above the mode bar and the rows under it";
        for (const QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || banner->isAncestorOf(button)) continue;
            EXPECT_FALSE(at.intersects(QRect(button->mapTo(content, QPoint(0, 0)), button->size())))
                << "covers " << button->objectName().toStdString() << " " << button->text().toStdString();
        }
        const QWidget* hit = content->childAt(at.center());
        EXPECT_TRUE(hit == banner || banner->isAncestorOf(hit));
        w.clock->advanceBy(2800ms);
        QApplication::processEvents();
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(review->geometry(), before);
    }
}

// A message longer than the header bar's free ground (an open's notices) takes a row of its own under the bar, at
// the default size and maximised: every word of it shows, the close button stays within reach, and it covers no
// control and not the project's name. The rows below make room for it and take their place back when it goes.
TEST(ProjectWorkspaceWindow, ALongMessageTakesItsOwnRowAndCoversNothing) {
    WindowRig w;
    w.show();
    const QString notice = QStringLiteral(
        "Migrated reviewed flags on legacy clips. The project's media folder is a link to \u201C/home/someone/Videos/"
        "Other projects\u201D, so its clips are not authorized. Import that folder via File > Import to use them.");
    QWidget* content = w.window->content();
    const QWidget* bar = w.window->modeBar();
    const int barAt = bar->mapTo(content, QPoint(0, 0)).y();
    for (const int width : {1280, 1920}) {
        SCOPED_TRACE(width);
        w.window->resize(width, 760);
        QApplication::processEvents();
        w.rig.store.setStatusMessage(notice);
        QApplication::processEvents();
        StatusBanner* banner = w.window->statusBanner();
        ASSERT_TRUE(banner->isVisible());
        w.shot(width == 1280 ? "workspace-long-banner" : "workspace-long-banner-wide");
        QLabel* text = nullptr;
        for (QLabel* label : banner->findChildren<QLabel*>())
            if (label->text() == notice) text = label;
        ASSERT_NE(text, nullptr);
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "no line is cut off";
        EXPECT_TRUE(banner->rect().contains(banner->closeButton()->geometry()));
        const QRect at(banner->mapTo(content, QPoint(0, 0)), banner->size());
        EXPECT_LE(at.bottom(), bar->mapTo(content, QPoint(0, 0)).y()) << "the mode bar lies below it";
        for (const QWidget* widget : content->findChildren<QWidget*>()) {
            const bool control = qobject_cast<const QAbstractButton*>(widget) ||
                                 widget->objectName() == QStringLiteral("projectName");
            if (!control || !widget->isVisible() || banner->isAncestorOf(widget)) continue;
            EXPECT_FALSE(at.intersects(QRect(widget->mapTo(content, QPoint(0, 0)), widget->size())))
                << "covers " << widget->objectName().toStdString();
        }
        w.rig.store.clearStatusMessage();
        QApplication::processEvents();
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(bar->mapTo(content, QPoint(0, 0)).y(), barAt) << "the rows take their place back";
    }
}

// Back to Review from another workspace shows the list as it was left, rebuilding none of its rows, and leaves
// the heap to the next workspace: giving it back to the system there held the GUI thread longer than the rest
// of the return.
TEST(ProjectWorkspaceWindow, BackToReviewKeepsTheListAndLeavesTheHeapAlone) {
    WindowRig w(60);
    w.show();
    const int row = rowOf(w, "clip-" + w.rig.store.project()->videos[50].id);
    ASSERT_GT(row, 0);
    listOf(w).list()->scrollTo(listOf(w).list()->model()->index(row, 0));
    clickRow(w, row);
    const int scrolled = listOf(w).list()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const auto selected = w.window->state().reviewState().selectedVideoId();
    ASSERT_EQ(selected, w.rig.store.project()->videos[50].id);
    QSignalSpy resets(&listOf(w).rows(), &QAbstractItemModel::modelReset);

    for (const DorvikMode mode : {DorvikMode::transcript, DorvikMode::color}) {
        SCOPED_TRACE(int(mode));
        w.window->screens().switchWorkspace(mode);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        heapTrims = 0;
        QTest::mouseClick(w.window->modeBar()->tab(DorvikMode::review), Qt::LeftButton);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(heapTrims, 0);
        EXPECT_TRUE(w.window->reviewWorkspace()->isVisible());
        EXPECT_EQ(w.window->state().reviewState().selectedVideoId(), selected);
        EXPECT_EQ(listOf(w).list()->verticalScrollBar()->value(), scrolled);
    }
    EXPECT_EQ(resets.count(), 0);
    heapTrims = 0;
    w.window.reset();
    QApplication::processEvents();
    EXPECT_EQ(heapTrims, 1) << "the closed window gives its memory back";
}

TEST(ProjectWorkspaceWindow, TheTipLeavesUpwardsFadingAndComesBackForAnotherWorkspace) {
    WindowRig w;
    w.show();
    w.window->content()->show();
    ASSERT_NE(w.window->tabTip(), nullptr);
    QWidget* slot = w.window->tabTip()->parentWidget();
    const int height = slot->height();
    ASSERT_GT(height, 0);
    emit w.window->tabTip()->dismissRequested();
    EXPECT_EQ(w.window->tabTip(), nullptr) << "dismissed at once";
    EXPECT_TRUE(w.preferences.hasSeenTabTip(DorvikMode::review));
    ASSERT_TRUE(w.window->tipMoving());
    EXPECT_TRUE(slot->isVisible()) << "the slot closes as the tip moves up";
    w.window->finishTipMove();
    EXPECT_FALSE(slot->isVisible());

    // Another workspace's tip comes down into a slot that opens with it.
    w.window->screens().switchWorkspace(DorvikMode::transcript);
    ASSERT_NE(w.window->tabTip(), nullptr);
    ASSERT_TRUE(w.window->tipMoving());
    EXPECT_LT(w.window->tabTip()->y(), 0);
    w.window->finishTipMove();
    EXPECT_EQ(w.window->tabTip()->pos(), QPoint(0, 0));
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(w.window->tabTip()->graphicsEffect(), nullptr);
}

TEST(ProjectWorkspaceWindow, InfoButtonSwapsTheListForTheClipInfo) {
    WindowRig w;
    w.show();
    ReviewWorkspaceView& review = *w.window->reviewWorkspace();
    QToolButton* info = review.infoButton();
    EXPECT_FALSE(info->isEnabled());
    EXPECT_EQ(info->toolTip(), "Select a clip to view its info");
    w.window->state().selectClip(w.rig.store.project()->videos[2]);
    EXPECT_TRUE(info->isEnabled());
    EXPECT_EQ(info->toolTip(), "Show clip info");
    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_TRUE(review.showsInfoPanel());
    EXPECT_EQ(info->accessibleName(), "Back to clip list");
    w.shot("workspace-clip-info");
    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_FALSE(review.showsInfoPanel());
}

TEST(ProjectWorkspaceWindow, ListAndClipInfoSwapByMovingAndFadingUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        WindowRig w(9, [reduce](ProjectWorkspaceWindow::Services& s) { s.reduceMotion = reduce; });
        w.show();
        ReviewWorkspaceView& review = *w.window->reviewWorkspace();
        w.window->state().selectClip(w.rig.store.project()->videos[2]);
        QTest::mouseClick(review.infoButton(), Qt::LeftButton);
        EXPECT_TRUE(review.showsInfoPanel()) << "the state changes at once";
        QWidget* list = review.listPage();
        QWidget* info = review.infoPage();
        if (reduce) {
            EXPECT_FALSE(review.swapRunning());
            EXPECT_FALSE(list->isVisible());
            EXPECT_EQ(info->pos(), QPoint(0, 0));
            continue;
        }
        ASSERT_TRUE(review.swapRunning());
        EXPECT_TRUE(list->isVisible()) << "the list stays for its way out";
        EXPECT_GT(info->x(), 0) << "the clip info comes from the trailing edge";
        EXPECT_NE(info->graphicsEffect(), nullptr);
        review.finishSwap();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(info->pos(), QPoint(0, 0));
        EXPECT_EQ(info->graphicsEffect(), nullptr);

        // Back to the list: it comes from the leading edge; a swap started mid-way ends the running one first.
        QTest::mouseClick(review.infoButton(), Qt::LeftButton);
        ASSERT_TRUE(review.swapRunning());
        EXPECT_LT(list->x(), 0);
        QTest::mouseClick(review.infoButton(), Qt::LeftButton);
        EXPECT_TRUE(review.showsInfoPanel());
        EXPECT_EQ(list->pos(), QPoint(0, 0)) << "the interrupted entrance was brought to its place";
        review.finishSwap();
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(info->isVisible());
    }
}

TEST(ProjectWorkspaceWindow, PendingImportOpensTheImportScreenOnceWhenOrAfterTheWindowAppears) {
    {
        WindowRig w;
        w.rig.store.setPendingImportOnLoad(true);
        w.show();
        EXPECT_TRUE(w.window->state().flags().isImporting());
        EXPECT_FALSE(w.window->contentShown());
        EXPECT_FALSE(w.rig.store.pendingImportOnLoad());
        w.window->state().flags().isImporting.set(false);
        EXPECT_TRUE(w.window->contentShown());
        EXPECT_FALSE(w.window->state().flags().isImporting()) << "coming back does not open the import again";
    }
    {
        // The creation of a new project sets the flag once more after the window has appeared.
        WindowRig w;
        w.show();
        w.rig.store.setPendingImportOnLoad(true);
        EXPECT_TRUE(w.window->state().flags().isImporting());
        EXPECT_FALSE(w.rig.store.pendingImportOnLoad());
        w.window->state().flags().isImporting.set(false);
        EXPECT_TRUE(w.window->contentShown());
        EXPECT_FALSE(w.window->state().flags().isImporting());
    }
}

TEST(ProjectWorkspaceWindow, KeysOfTheShownWorkspaceReachTheReviewKeysAndStopWhenItIsReplaced) {
    WindowRig w;
    w.show();
    ProjectLoadedView& state = w.window->state();
    state.selectClip(w.rig.store.project()->videos[1]);
    w.window->content()->setFocus();
    QTest::keyClick(w.window->content(), Qt::Key_4);
    EXPECT_EQ(w.rig.store.project()->videos[1].rating, 4);

    // The arrows walk the list, which keeps no focus of its own.
    const int row = rowOf(w, "clip-" + w.rig.store.project()->videos[1].id);
    QTest::keyClick(w.window->content(), Qt::Key_Down);
    const std::string selectedRow = state.selection().activeSubclipId() ? "sub-" + *state.selection().activeSubclipId()
                                                            : "clip-" + state.reviewState().selectedVideoId().value_or("");
    EXPECT_EQ(selectedRow, listOf(w).rows().rowAt(row + 1).id());
    QTest::keyClick(w.window->content(), Qt::Key_Up);
    EXPECT_EQ(state.reviewState().selectedVideoId(), w.rig.store.project()->videos[1].id);
    EXPECT_FALSE(state.selection().activeSubclipId());

    state.flags().isImporting.set(true);
    QTest::keyClick(w.window.get(), Qt::Key_2);
    EXPECT_EQ(w.rig.store.project()->videos[1].rating, 4) << "the workspace's keys are gone with it";
}

// On a machine whose decoder falls behind (every seek held back 0.3 s), keys tapped 0.1 s apart: each jump
// goes on from where the last key asked to go, not from the picture still on show, and the marks take that time.
TEST(ProjectWorkspaceWindow, QuickJumpsAndMarksGoFromWhereTheLastKeyAskedToGo) {
    test::TempDir media;
    const std::filesystem::path file = test::makeRateClip(media, "A001_C002.mp4", "5", 40.0, 5, true);
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<std::filesystem::path>(); }};
    WindowRig w(2, [&](ProjectWorkspaceWindow::Services& s) {
        s.colors = &colors;
        s.player.audioOutput = false;
        s.player.seekDelay = 300ms;
    });
    Project p = *w.rig.store.project();
    VideoItem clip = p.videos[0];
    clip.sourcePath = file.string();
    clip.durationSeconds = 40;
    clip.subclips.clear();
    p.videos.set(0, clip);
    w.rig.store.setProject(p);
    w.show();
    ProjectLoadedView& state = w.window->state();
    PlayerEngine& engine = state.engine();
    state.selectClip(*w.rig.store.project()->videos.find(clip.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady() && engine.path() == file; }, 20000));
    w.window->content()->setFocus();

    const struct {
        Qt::Key key;
        double expected;
    } taps[] = {{Qt::Key_Right, 5}, {Qt::Key_Right, 10}, {Qt::Key_Right, 15}, {Qt::Key_Right, 20},
                {Qt::Key_Left, 15},  {Qt::Key_Left, 10},  {Qt::Key_Left, 5},   {Qt::Key_Left, 0},
                {Qt::Key_Right, 5}, {Qt::Key_Right, 10}, {Qt::Key_Right, 15}, {Qt::Key_Right, 20},
                {Qt::Key_I, 20},     {Qt::Key_Right, 25}, {Qt::Key_O, 25}};
    int n = 0;
    for (const auto& tap : taps) {
        QTest::keyClick(w.window->content(), tap.key);
        QTest::qWait(100);
        EXPECT_DOUBLE_EQ(engine.currentTime().seconds(), tap.expected) << "after key " << ++n;
    }
    EXPECT_EQ(state.draft().in(), 20.0);
    EXPECT_EQ(state.draft().out(), 25.0);
    QTest::keyClick(w.window->content(), Qt::Key_Return);
    const std::vector<Subclip>& made = w.rig.store.project()->videos.find(clip.id)->subclips;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].inSeconds, 20.0);
    EXPECT_EQ(made[0].outSeconds, 25.0);
    // The seeks still under way land where the keys asked, and nothing pulls the time back meanwhile.
    QTest::qWait(1000);
    EXPECT_DOUBLE_EQ(engine.currentTime().seconds(), 25.0);
    background::settle();
    w.window.reset();
}

// A clip turned in its info panel to 90° and then again to 180°: each time the panel closes, the list's row shows
// the picture of the turn the clip now has, not the first rotated picture the list read at that path. The plain
// thumbnail is red on its left half and blue on its right: turned 90° clockwise red is on top, turned 180° red is
// on the right.
TEST(ProjectWorkspaceWindow, TheListShowsAClipTurnedAgainAsItNowIs) {
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<std::filesystem::path>(); }};
    WindowRig w(1, [&](ProjectWorkspaceWindow::Services& s) {
        s.colors = &colors;
        s.player.audioOutput = false;
    });
    QImage halves(320, 180, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    QPainter(&halves).fillRect(0, 0, 160, 180, Qt::red);
    ASSERT_TRUE(halves.save(QString::fromStdString((w.dir / ".qvdorvik-cache" / "thumbnails" / "clip0.jpg").string())));
    w.show();
    ProjectLoadedView& state = w.window->state();
    state.selectClip(*w.rig.store.project()->videos.find("clip0"));
    QToolButton* info = w.window->reviewWorkspace()->infoButton();

    // Where the row's picture is red and where it is blue: the mean position of each.
    const auto where = [&](QRgb colour) {
        QListView* list = listOf(w).list();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        const QImage shown = list->viewport()->grab(row).toImage();
        QPointF sum;
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                const bool match = colour == qRgb(255, 0, 0) ? c.red() > 180 && c.green() < 90 && c.blue() < 90
                                                             : c.blue() > 180 && c.red() < 90 && c.green() < 90;
                if (!match) continue;
                sum += QPointF(x, y);
                ++count;
            }
        return count > 20 ? std::optional<QPointF>(sum / count) : std::nullopt;
    };
    // The rotation button steps through the file's own, 0, 90, 180 and 270 degrees.
    const auto turnInThePanel = [&](int steps) {
        info->click();
        QPushButton* rotation = w.window->findChild<QPushButton*>(QStringLiteral("rotation"));
        ASSERT_TRUE(rotation);
        for (int i = 0; i < steps; ++i) rotation->click();
        info->click();  // closing the panel renders the rotated thumbnails
    };

    // The renders and reads run on the pool: the row is looked at until it shows what is asked, or for 10 s.
    const auto shows = [&](const std::function<bool(QPointF red, QPointF blue)>& turned) {
        return QTest::qWaitFor(
            [&] {
                const auto red = where(qRgb(255, 0, 0)), blue = where(qRgb(0, 0, 255));
                return red && blue && turned(*red, *blue);
            },
            10000);
    };
    turnInThePanel(2);
    ASSERT_EQ(w.rig.store.project()->videos[0].manualRotationDegrees, 90);
    EXPECT_TRUE(shows([](QPointF red, QPointF blue) { return red.y() + 3 < blue.y(); })) << "turned 90 degrees: red on top";

    turnInThePanel(1);
    ASSERT_EQ(w.rig.store.project()->videos[0].manualRotationDegrees, 180);
    EXPECT_TRUE(shows([](QPointF red, QPointF blue) { return red.x() > blue.x() + 3 && std::abs(red.y() - blue.y()) < 3; }))
        << "turned 180 degrees: red on the right, no longer the 90-degree picture";
}

// Lets renders, checks and reads on the pool come home and land, the debounced renders' wait included.
void settleWindow(WindowRig& w) {
    for (int i = 0; i < 30; ++i) {
        w.clock->advanceBy(300ms);
        background::settle();
        QApplication::processEvents();
    }
}

// The lists are painted from memory: the window's thread asks no drive while it paints the clip rows, the subclip
// rows under them, the Colour list and the Reframe list, whatever the rows show (a turned clip, a graded one, an HD
// copy, subclips of a turned clip) and whether their pictures are held or not yet.
TEST(ProjectWorkspaceWindow, PaintingTheListsAsksNoDrive) {
    namespace fs = std::filesystem;
    WorkerPool pool{2};
    test::TempDir kept;
    LUTStore luts{kept / "LUTs"};
    ColorRenderService colors{pool, luts};
    Settings settings{QString::fromStdString((kept / "kept.conf").string())};
    ColorPresetStore presets{settings, kept.path()};
    ReframePreferences reframePreferences{settings, kept.path()};
    WindowRig w(6, [&](ProjectWorkspaceWindow::Services& s) {
        s.colors = &colors;
        s.luts = &luts;
        s.colorPresets = &presets;
        s.reframePreferences = &reframePreferences;
        s.reframeRender = ReframeQueueService::standardRenderer(colors);
        s.player.audioOutput = false;
    });
    Project project = *w.rig.store.project();
    ColorAdjustment graded;
    graded.enabled = true;
    graded.exposure = 0.5;
    project.videos.edit(0, [](VideoItem& clip) { clip.manualRotationDegrees = 90; });
    project.videos.edit(1, [&](VideoItem& clip) { clip.colorAdjustment = graded; });
    w.rig.store.setProject(project);
    const fs::path cache = w.dir / ".qvdorvik-cache";
    ColorThumbnails::renderRotatedVariants("clip0", 90, std::nullopt, cache, {"clip0-s0", "clip0-s1"}, colors);
    ColorThumbnails::renderColorVariants("clip1", graded, cache, {}, colors);
    w.show();

    const auto paintsFromMemory = [&](QWidget* viewport, const char* list) {
        for (int pass = 0; pass < 2; ++pass) {  // before the pictures are held, and after
            DriveCalls::ThreadCount painting;
            viewport->repaint();
            EXPECT_EQ(painting.calls(), 0) << list << (pass == 0 ? ", first paint" : ", pictures held");
            settleWindow(w);
        }
    };
    paintsFromMemory(listOf(w).list()->viewport(), "clips and subclips");
    // The drawer's subclip rows look for their pictures again in a slot (a thumbnail was written): from memory too.
    w.window->state().selectClip(w.rig.store.project()->videos[0]);
    settleWindow(w);
    auto* drawer = w.window->findChild<SubclipListView*>();
    ASSERT_TRUE(drawer);
    ASSERT_EQ(drawer->rows().size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        DriveCalls::ThreadCount refreshing;
        drawer->refreshThumbnails();
        EXPECT_EQ(refreshing.calls(), 0) << "the drawer's rows" << (pass == 0 ? ", first look" : ", files known");
        settleWindow(w);
    }
    w.window->state().reviewState().setSubclipsView(true);
    settleWindow(w);
    paintsFromMemory(listOf(w).list()->viewport(), "the subclips view");

    w.window->modeBar()->tab(DorvikMode::color)->click();
    settleWindow(w);
    ASSERT_TRUE(w.window->colorWorkspace());
    paintsFromMemory(w.window->colorWorkspace()->sidebar()->list()->viewport(), "Colour");

    w.window->modeBar()->tab(DorvikMode::reframe)->click();
    settleWindow(w);
    ASSERT_TRUE(w.window->reframeWorkspace());
    paintsFromMemory(w.window->reframeWorkspace()->sidebar()->listView()->viewport(), "Reframe");
    settleWindow(w);
}

// The list's picture of a turned clip is made again whenever its grade or rotation changes, whichever screen or
// undo changed it: graded grey afterwards it shows grey, and each undo brings back the picture of the state then.
TEST(ProjectWorkspaceWindow, ATurnedClipsListPictureFollowsItsGradeAndAnUndoneTurn) {
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<std::filesystem::path>(); }};
    WindowRig w(1, [&](ProjectWorkspaceWindow::Services& s) {
        s.colors = &colors;
        s.player.audioOutput = false;
    });
    QImage halves(320, 180, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    QPainter(&halves).fillRect(0, 0, 160, 180, Qt::red);
    ASSERT_TRUE(halves.save(QString::fromStdString((w.dir / ".qvdorvik-cache" / "thumbnails" / "clip0.jpg").string())));
    w.show();

    // Where the row's picture is red and where it is blue (the mean position of each), none when it has neither.
    const auto where = [&](bool red) -> std::optional<QPointF> {
        QListView* list = listOf(w).list();
        const QImage shown = list->viewport()->grab(list->visualRect(list->model()->index(0, 0))).toImage();
        QPointF sum;
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                const bool match = red ? c.red() > 180 && c.green() < 90 && c.blue() < 90
                                       : c.blue() > 180 && c.red() < 90 && c.green() < 90;
                if (!match) continue;
                sum += QPointF(x, y);
                ++count;
            }
        if (count <= 20) return std::nullopt;
        return sum / count;
    };
    enum class Shown { plain, turned, grey };
    const auto shows = [&](Shown wanted) {
        for (int i = 0; i < 100; ++i) {
            settleWindow(w);
            const auto red = where(true), blue = where(false);
            const bool now = wanted == Shown::grey     ? !red && !blue
                             : wanted == Shown::turned ? red && blue && red->y() + 3 < blue->y()
                                                       : red && blue && red->x() + 3 < blue->x();
            if (now) return true;
        }
        return false;
    };
    ASSERT_TRUE(shows(Shown::plain));
    // A turn is not an undo step of its own: an undo takes it back with the step made before it.
    w.rig.store.apply(clip_edits::setRating("clip0", 3));
    w.rig.store.apply(clip_edits::setManualRotation("clip0", 90));
    EXPECT_TRUE(shows(Shown::turned)) << "turned 90 degrees: red on top";

    ColorAdjustment grey;
    grey.enabled = true;
    grey.saturation = -1;
    w.rig.store.apply(clip_edits::setColorAdjustment("clip0", grey));
    EXPECT_TRUE(shows(Shown::grey)) << "graded after it was turned: the turned picture is graded";
    w.rig.store.undo();
    EXPECT_TRUE(shows(Shown::turned)) << "the grade undone";
    w.rig.store.undo();
    EXPECT_TRUE(shows(Shown::plain)) << "the rating undone, and the turn made after it";
}

// A subclip of a turned clip, a graded one, and one both turned and graded gets a new in point: each of its turned
// and graded pictures is made again from the frame there, as a render from its new plain thumbnail makes it. The
// source's grey rises with time (luma 16 + 20·t), so a picture made from the old in point is far darker.
TEST(ProjectWorkspaceWindow, ATrimmedSubclipOfATurnedOrGradedClipHasEachPictureOfItsNewInPoint) {
    namespace fs = std::filesystem;
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    test::TempDir media;
    const fs::path ramp = media / "ramp.mp4";
    test::generateMedia(ramp, {"-f", "lavfi", "-i",
                               "color=black:size=160x120:rate=25:duration=10,format=yuv420p,"
                               "geq=lum='16+20*T':cb=128:cr=128",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25"});
    ColorAdjustment graded;
    graded.enabled = true;
    graded.exposure = 0.5;
    const auto meanGrey = [](const fs::path& file) {
        const QImage grey = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) sum += qGray(grey.pixel(x, y));
        return grey.isNull() ? -1.0 : sum / (grey.width() * grey.height());
    };
    struct Case {
        std::optional<int64_t> rotation;
        std::optional<ColorAdjustment> grade;
    };
    for (const Case& c : {Case{90, std::nullopt}, Case{std::nullopt, graded}, Case{90, graded}}) {
        SCOPED_TRACE(::testing::Message()
                     << "rotation " << c.rotation.value_or(0) << ", graded " << c.grade.has_value());
        WindowRig w(1, [&](ProjectWorkspaceWindow::Services& s) {
            s.colors = &colors;
            s.player.audioOutput = false;
        });
        Project project = *w.rig.store.project();
        project.videos.edit(0, [&](VideoItem& clip) {
            clip.sourcePath = ramp.string();
            clip.durationSeconds = 10;
            clip.manualRotationDegrees = c.rotation;
            clip.colorAdjustment = c.grade;
        });
        w.rig.store.setProject(project);
        const std::optional<int> degrees = c.rotation ? std::optional<int>(int(*c.rotation)) : std::nullopt;
        // Every picture of the subclips as it was before the trim, at their first in points.
        const fs::path cache = w.dir / ".qvdorvik-cache";
        const std::vector<std::string> subclipIds{"clip0-s0", "clip0-s1"};
        for (const Subclip& s : w.rig.store.project()->videos[0].subclips)
            ASSERT_TRUE(SubclipThumbnails::writeThumbnail(s, ramp, cache, s.inSeconds,
                                                          SubclipThumbnails::Existing::replace));
        ColorThumbnails::renderRotatedVariants("clip0", degrees, c.grade, cache, subclipIds, colors);
        ColorThumbnails::renderColorVariants("clip0", c.grade, cache, subclipIds, colors);

        w.rig.store.apply(subclip_edits::setSubclipRange("clip0", "clip0-s0", 7, 9));
        for (int i = 0; i < 20; ++i) {
            background::settle();
            QApplication::processEvents();
        }

        // What each picture is when made from the plain thumbnail now there.
        test::TempDir fresh;
        const fs::path expected = fresh / "cache";
        fs::create_directories(ColorThumbnails::plainSubclipThumbnail(expected, "clip0-s0").parent_path());
        fs::copy_file(ColorThumbnails::plainSubclipThumbnail(cache, "clip0-s0"),
                      ColorThumbnails::plainSubclipThumbnail(expected, "clip0-s0"));
        ColorThumbnails::renderRotatedVariants("clip0", degrees, c.grade, expected, {"clip0-s0"}, colors);
        ColorThumbnails::renderColorVariants("clip0", c.grade, expected, {"clip0-s0"}, colors);
        std::vector<fs::path (*)(const fs::path&, const std::string&)> pictures;
        if (c.rotation) pictures.push_back(&ColorThumbnails::rotatedSubclipThumbnail);
        if (c.grade) pictures.push_back(&ColorThumbnails::colorSubclipThumbnail);
        for (const auto picture : pictures) {
            const fs::path shown = picture(cache, "clip0-s0");
            const double wanted = meanGrey(picture(expected, "clip0-s0"));
            ASSERT_GT(wanted, 100) << shown;
            EXPECT_NEAR(meanGrey(shown), wanted, 4) << shown;
        }
    }
}

// The window of a 20,000-clip project opened and closed five times, as the main window does it, with one text
// scaler for the whole run. Once closed, nothing of the window holds the project: after the store closes it too,
// its clips are freed (and the sanitizer run finds nothing leaked). The scaler keeps track of about one window's
// widgets, not of every window's.
TEST(ProjectWorkspaceWindow, ClosedWindowsGiveBackWhatTheyHeld) {
    WindowRig w(0);
    w.window.reset();
    std::vector<VideoItem> clips(20'000);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        clips[i].id = "CLIP-" + std::to_string(i);
        clips[i].fileName = "C" + std::to_string(i) + ".MOV";
        clips[i].sourcePath = "/footage/" + clips[i].fileName;
        clips[i].durationSeconds = 12.5;
        clips[i].subclips.emplace_back().id = clips[i].id + "-S";
        clips[i].subclips.back().sourceVideoId = clips[i].id;
    }
    Project project = *w.rig.store.project();
    project.videos = ClipList(std::move(clips));
    w.rig.store.setProject(std::move(project));
    const std::weak_ptr<const VideoItem> clip = w.rig.store.project()->videos.shared(19'999);

    std::size_t trackedByOne = 0;
    for (int run = 0; run < 5; ++run) {
        auto window = w.makeWindow();
        window->show();
        QApplication::processEvents();
        ASSERT_EQ(window->reviewWorkspace()->clipList()->rows().rowCount(), 40'000);
        if (run == 0) trackedByOne = w.scaler.trackedCount();
        background::waitForPool();
        QApplication::processEvents();
        window.reset();
        QApplication::processEvents();
    }
    EXPECT_LE(w.scaler.trackedCount(), 2 * trackedByOne);
    EXPECT_FALSE(clip.expired());
    test::await(w.rig.store.close());
    EXPECT_TRUE(clip.expired());
}
