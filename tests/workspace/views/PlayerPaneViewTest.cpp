/*
 * Drives the player pane over a real project store, player engine and filmstrip service, with a
 * short generated clip as footage. Tests select clips or subclips on the loaded view and then read
 * the pane's child widgets to see that they followed. Much of the work finishes on the event loop
 * or a worker pool, so state is polled with waitUntil or read after processEvents. The shared
 * fixture wires view, controller, editor and pane together, and lets running work end before any
 * of it is destroyed.
 */
#include "workspace/views/PlayerPaneView.h"

#include "kit/views/Style.h"
#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "review_ui/views/FilmstripScrubberView.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/TransportControls.h"
#include "store/DebounceClock.h"
#include "workspace/FilmstripFrames.h"
#include "workspace/Playhead.h"
#include "workspace/PlayerEngineKeyPlayer.h"
#include "workspace/PlayerPaneController.h"
#include "workspace/SubclipEditor.h"
#include "workspace/Transport.h"
#include "workspace/WorkspaceRig.h"
#include "workspace/views/SubclipDrawerView.h"
#include "workspace/views/SubclipEditingBarView.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/SubclipListView.h"

#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>

using namespace dorvik;
using namespace dorvik::test;
using namespace dorvik::workspace_test;
namespace fs = std::filesystem;

namespace {

// Runs the event loop until done() holds or ms have passed. The condition is asked before the
// deadline, so one that already holds passes even with ms at 0. A plain sleep would not do:
// results delivered to this thread need its events processed.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Pending events are processed even when no picture is wanted, so the checks after a call see the
// same widget state with or without the environment variable.
void shoot(QWidget& widget, const char* name) {
    QApplication::processEvents();
    if (const char* dir = std::getenv("DORVIK_SCREENSHOTS"))
        widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Sends the events straight to the given widget, with no hit test, so something lying over it does
// not intercept them. sendEvent delivers before it returns, so callers can check the effect on the
// next line. The release carries an empty button set because the left button is already up by
// then.
void click(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

const std::string kTakes = "7E57C1A0-0000-4000-8000-000000000001";

// The pane over a project of one real clip with two subclips and one clip without any, with real filmstrips.
class PlayerPaneViewTest : public ::testing::Test {
protected:
    // The clip is generated once and its path shared by the suite; the directory object is deleted
    // after the last test.
    static void SetUpTestSuite() {
        media_ = new TempDir;
        source_ = makeClip(*media_, "A001_C004.mp4", 3.0);
    }
    static void TearDownTestSuite() { delete media_; }

    // The project gets a file path in this test's own folder and is put back in the store before
    // the pane is first shown.
    PlayerPaneViewTest() {
        Project p = ws.project();
        p.filePath = (folder.path() / "Shoot.qvdorvik").string();
        ws.rig.store.setProject(p);
        pane.resize(960, 640);
        view_style::applyDarkPalette(&pane);
        pane.show();
    }
    ~PlayerPaneViewTest() override {
        // A filmstrip still being made resumes on this thread: let it end before its objects go.
        EXPECT_TRUE(waitUntil([&] {
            // All three must be idle in the same check, as one kind of work may end while another
            // still runs. Members are destroyed after this body, so they are still alive while the
            // events are processed.
            return !ws.view.filmstrip().generating() && pane.filmstrip()->pictures().pendingReads() == 0 &&
                   controller.loadsInFlight() == 0;
        }));
    }
    // Both subclips lie within the 3 seconds of the source: S1 from 0.25 to 0.75 and S2 from 1.5
    // to 2.5. The editing bar and drawer tests expect these times, the label and the count of two.
    static VideoItem takes() {
        Subclip wide = sub("S1", 1, 0.25, 0.75);
        wide.label = "Wide";
        VideoItem v = clip(kTakes, {wide, sub("S2", 2, 1.5, 2.5)});
        v.sourcePath = source_.string();
        v.durationSeconds = 3;
        return v;
    }
    static VideoItem bare() {
        VideoItem v = clip("B");
        v.sourcePath = source_.string();
        return v;
    }

    static inline TempDir* media_ = nullptr;
    static inline fs::path source_;
    TempDir folder;
    // Declaration order matters from here on: each object is built from ones above it, and
    // destruction runs in reverse, so the pane goes first and the workspace outlives everything
    // that refers to it.
    WorkspaceRig ws{{takes(), bare()}};
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    FilmstripServiceFrames frames{colors};
    // The composition maker answers nullopt without suspending, so clips here play without a
    // composition.
    PlayerPaneController controller{ws.view,
                                    [](fs::path, std::optional<ColorAdjustment>, std::optional<int>)
                                        -> QCoro::Task<std::optional<VideoComposition>> { co_return std::nullopt; },
                                    frames};
    EnginePlayhead playhead{ws.view.engine()};
    SubclipEditor editor{ws.view, playhead, [](const Subclip&, const fs::path&, const fs::path&, double) {}};
    TextScaler scaler;
    PlayerEngineKeyPlayer player{ws.view.engine()};
    PlayerPaneView pane{ws.view, player, editor, DebounceClock::system(), &scaler};
};

TEST_F(PlayerPaneViewTest, ShowsThePlaceholderUntilAClipIsSelected) {
    EXPECT_TRUE(pane.showsPlaceholder());
    shoot(pane, "player-pane-placeholder");
    ws.view.selectClip(ws.clipById(kTakes));
    QApplication::processEvents();
    EXPECT_FALSE(pane.showsPlaceholder());
}

TEST_F(PlayerPaneViewTest, PlaysTheSelectedClipWithItsFilmstrip) {
    ws.view.selectClip(ws.clipById(kTakes));
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kTakes); }));
    // The frame files come first and the pictures read from them after, so a full list of 15 paths
    // does not yet mean that the strip can be drawn. The next wait covers the reading.
    ASSERT_TRUE(waitUntil([&] { return ws.view.filmstrip().framePaths().size() == 15 && !ws.view.filmstrip().generating(); }));
    ASSERT_TRUE(waitUntil([&] { const auto& p = pane.filmstrip()->pictures();
        return p.count() == 15 && p.pendingReads() == 0; }));
    ws.view.engine().seek(1.0);
    ASSERT_TRUE(waitUntil([&] { return ws.view.engine().currentTime().seconds() == 1.0; }));
    EXPECT_TRUE(pane.overlayButton()->isOverlayVisible());  // paused
    shoot(pane, "player-pane-clip");

    // The pointer is taken off the player before playback starts, because hovering keeps the
    // overlay button up while the clip plays, as the Enter event below shows.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pane.playerView(), &leave);
    click(pane.overlayButton());
    EXPECT_EQ(ws.view.engine().player().rate(), 1.0f);
    // Hiding is not immediate, hence the wait. The values streamed on failure tell whether rate,
    // hover or the view's own state kept the button up.
    ASSERT_TRUE(waitUntil([&] { return !pane.overlayButton()->isOverlayVisible(); }, 2000))
        << ws.view.engine().rate() << " " << ws.view.hover().hoveringPlayer() << " " << ws.view.playerOverlayVisible();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(pane.playerView(), &enter);
    EXPECT_TRUE(ws.view.hover().hoveringPlayer());
    EXPECT_TRUE(pane.overlayButton()->isOverlayVisible());
    QApplication::sendEvent(pane.playerView(), &leave);
    EXPECT_FALSE(ws.view.hover().hoveringPlayer());
    // Playback is stopped so that the clip does not run on into the fixture's teardown.
    ws.view.engine().player().setRate(0);
}

// A clip whose file was cut short: the pane says it cannot be played in place of the play button, and
// neither the button nor Space starts anything.
TEST_F(PlayerPaneViewTest, AClipThatCannotBePlayedSaysSoAndStaysPaused) {
    VideoItem damaged = clip("D");
    damaged.sourcePath = makeTruncatedClip(folder, "D.mp4").string();
    damaged.durationSeconds = 0;
    // The store's project is copied, extended and set again; clipById can find "D" only after
    // that.
    Project p = *ws.rig.store.project();
    p.videos.push_back(damaged);
    ws.rig.store.setProject(p);
    ws.view.selectClip(ws.clipById("D"));
    ASSERT_TRUE(waitUntil([&] { return pane.failureMessage()->isVisible(); }));
    EXPECT_EQ(pane.failureMessage()->findChild<QLabel*>("cannotPlayTitle")->text(), "This file cannot be played");
    EXPECT_TRUE(pane.failureMessage()->findChild<QLabel*>("cannotPlayReason")->text().contains("D.mp4"));
    EXPECT_TRUE(waitUntil([&] { return !pane.overlayButton()->isOverlayVisible(); }, 2000));
    // The button stops counting as visible before its fade has ended, so the drawn strength is
    // waited for separately.
    EXPECT_TRUE(waitUntil([&] { return pane.overlayButton()->shown() == 0; }, 2000)) << "faded out";
    transport::togglePlayback(player);  // Space, the transport's button and the overlay button all do this
    EXPECT_EQ(ws.view.engine().rate(), 0.f);
    shoot(pane, "player-pane-cannot-play");

    // A playable clip chosen next must clear the failure message and bring the play button back.
    ws.view.selectClip(ws.clipById(kTakes));
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kTakes); }));
    EXPECT_FALSE(pane.failureMessage()->isVisible());
    EXPECT_TRUE(pane.overlayButton()->isOverlayVisible());
}

TEST_F(PlayerPaneViewTest, TheDrawerCountsAndOpensOnlyWithSubclips) {
    ws.view.selectClip(ws.clipById("B"));
    QApplication::processEvents();
    SubclipDrawerView* drawer = pane.drawer();
    EXPECT_EQ(drawer->title()->text(), "No subclips");
    EXPECT_FALSE(drawer->toggleButton()->isEnabled());
    // The click lands on the header around the title, which must stay inert while there is nothing
    // to list.
    click(drawer->title()->parentWidget());
    EXPECT_FALSE(ws.view.panels().subclipDrawerOpen());

    ws.view.selectClip(ws.clipById(kTakes));
    QApplication::processEvents();
    EXPECT_EQ(drawer->title()->text(), "Subclips (2)");
    EXPECT_TRUE(drawer->toggleButton()->isEnabled());
    EXPECT_EQ(drawer->toggleButton()->toolTip(), "Show subclip list");
    click(drawer->title()->parentWidget());  // the whole header reacts
    EXPECT_TRUE(ws.view.panels().subclipDrawerOpen());
    EXPECT_TRUE(drawer->isListShown());
    EXPECT_EQ(drawer->toggleButton()->toolTip(), "Collapse subclip list");
    // The open state is already set by now, but the height is polled because the drawer may still
    // be growing.
    ASSERT_TRUE(waitUntil([&] { return drawer->height() > 120; }));
    shoot(pane, "player-pane-drawer-open");
    drawer->toggleButton()->click();
    EXPECT_FALSE(ws.view.panels().subclipDrawerOpen());
}

TEST_F(PlayerPaneViewTest, TheEditingBarEditsTheActiveSubclip) {
    SubclipEditingBarView* bar = pane.editingBar();
    ws.view.selectClip(ws.clipById(kTakes));
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());

    ws.view.enterSubclip(ws.clipById(kTakes).subclips[0]);
    QApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->label()->text(), "Wide");
    EXPECT_EQ(bar->range()->text(), QStringLiteral("in 0.25s \u00b7 out 0.75s"));
    // Apply stays hidden while the marks equal the stored range. Moving them from 0.25 and 0.75 to
    // 0.5 and 1.25 brings it up, and applying makes the two equal again, which hides it.
    EXPECT_FALSE(bar->applyButton()->isVisible());
    EXPECT_TRUE(bar->inHereButton()->isVisible());

    ws.view.draft().setMarks(0.5, 1.25);
    QApplication::processEvents();
    EXPECT_EQ(bar->range()->text(), QStringLiteral("in 0.50s \u00b7 out 1.25s"));
    EXPECT_TRUE(bar->applyButton()->isVisible());
    shoot(pane, "player-pane-editing");
    bar->applyButton()->click();
    // Exact comparison is sound here: 0.5 and 1.25 have exact binary forms, and the marks must be
    // stored unrounded. The store is read before any events are processed, so the edit has to be
    // made within the click.
    EXPECT_EQ(ws.clipById(kTakes).subclips[0].inSeconds, 0.5);
    EXPECT_EQ(ws.clipById(kTakes).subclips[0].outSeconds, 1.25);
    QApplication::processEvents();
    EXPECT_FALSE(bar->applyButton()->isVisible());

    bar->exitButton()->click();
    EXPECT_EQ(ws.view.selection().activeSubclipId(), std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace
