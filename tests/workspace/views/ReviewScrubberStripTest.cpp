/*
 * Drives the scrubber strip against a workspace rig and a fake player, checking which rows show as
 * the selection and active subclip change, and what mouse input on its parts does. Marker clicks
 * and bracket drags are read back from the view as selection and draft; seeks and transport clicks
 * are read from the player's time and its log of moves. That log accumulates, so it is cleared
 * before the steps whose moves are compared.
 */
#include "workspace/views/ReviewScrubberStrip.h"

#include "../FakeKeyPlayer.h"
#include "../WorkspaceRig.h"
#include "kit/views/Style.h"
#include "review_ui/views/FilmstripScrubberView.h"
#include "review_ui/views/ScrubberView.h"
#include "review_ui/views/ShotHelpers.h"
#include "review_ui/views/SubclipBarsView.h"
#include "review_ui/views/TransportControls.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

// The strip is built from the view, the player and the scaler, so these must stay declared above
// it: members are constructed in order and destroyed in reverse.
struct StripFixture : ::testing::Test {
    WorkspaceRig w{{clip("A", {sub("a1", 1, 8, 14), sub("a2", 2, 30, 42)}), clip("B")}};
    test::FakeKeyPlayer player;
    TextScaler scaler;
    ReviewScrubberStrip strip{w.view, player, &scaler};
    QLabel* editingBar = new QLabel(QStringLiteral("editing bar"));

    StripFixture() {
        player.duration = 60;
        player.time = 12;
        strip.setEditingBar(editingBar);
        strip.resize(640, 160);
    }
    void select(const char* id) {
        w.view.reviewState().setSelectedVideoId(std::string(id));
        strip.refresh();
    }
    static QPoint centre(const QRectF& r) { return r.center().toPoint(); }
};

TEST_F(StripFixture, RowsComeAndGoWithTheSelectionAndTheActiveSubclip) {
    review_test::render(strip, "scrubber-strip-no-clip");
    // isVisibleTo asks whether the row would show if the strip did, so the answer does not depend
    // on the strip itself being on screen.
    EXPECT_FALSE(strip.markers()->isVisibleTo(&strip));
    EXPECT_FALSE(editingBar->isVisibleTo(&strip));
    for (QWidget* always : {static_cast<QWidget*>(strip.scrubber()), static_cast<QWidget*>(strip.filmstrip()),
                            static_cast<QWidget*>(strip.transport())})
        EXPECT_TRUE(always->isVisibleTo(&strip));

    select("B");  // no subclips: no marker strip
    EXPECT_FALSE(strip.markers()->isVisibleTo(&strip));

    select("A");
    EXPECT_TRUE(strip.markers()->isVisibleTo(&strip));
    EXPECT_EQ(strip.markers()->bars().size(), 2u);

    w.view.enterSubclip(w.clipById("A").subclips[1]);
    EXPECT_TRUE(editingBar->isVisibleTo(&strip));
    EXPECT_EQ(strip.scrubber()->values().draftInSeconds, 30);
    EXPECT_EQ(strip.scrubber()->values().draftOutSeconds, 42);
    // The last eight characters hold the length: 42 - 30 = 12 s, where the whole clip would give
    // 00:01:00.
    EXPECT_EQ(strip.transport()->findChild<QLabel*>(QStringLiteral("timeReadout"))->text().right(8),
              QStringLiteral("00:00:12"));  // the subclip's length, not the clip's
    review_test::render(strip, "scrubber-strip-editing");

    w.view.exitSubclip();
    EXPECT_FALSE(editingBar->isVisibleTo(&strip));
}

TEST_F(StripFixture, ControlsSeekMarkAndPlayThroughTheWindowAndThePlayer) {
    select("A");
    review_test::render(strip, "scrubber-strip");

    // A click on a marker bar makes that subclip the active one.
    const std::vector<QRectF> bars = strip.markers()->bars();
    ASSERT_EQ(bars.size(), 2u);
    QTest::mouseClick(strip.markers(), Qt::LeftButton, {}, centre(bars[0]));
    EXPECT_EQ(w.view.selection().activeSubclipId(), "a1");
    EXPECT_EQ(w.view.draft().in(), 8);

    // Dragging the in bracket past the out bracket stops 0.05 s before it.
    ScrubberView* scrubber = strip.scrubber();
    const auto layout = scrubber->currentLayout();
    ASSERT_TRUE(layout.inBracket);
    QTest::mousePress(scrubber, Qt::LeftButton, {}, centre(layout.inBracket->handle));
    // Two pixels from the right edge is far beyond the out point at 14 of 60 s, so the drag has to
    // be held back, at 13.95 s.
    QTest::mouseMove(scrubber, QPoint(scrubber->width() - 2, scrubber->height() / 2));
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() - 2, scrubber->height() / 2));
    EXPECT_NEAR(*w.view.draft().in(), 14 - 0.05, 1e-9);

    // The track seeks over the whole clip; the filmstrip at three quarters seeks to 45 of 60 s.
    player.moves.clear();
    QTest::mouseClick(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() * 7 / 10, scrubber->height() / 2));
    ASSERT_EQ(player.moves.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the time sought is left open.
    EXPECT_EQ(player.moves[0].rfind("seek ", 0), 0u);
    FilmstripScrubberView* filmstrip = strip.filmstrip();
    QTest::mouseClick(filmstrip, Qt::LeftButton, {}, QPoint(filmstrip->width() * 3 / 4, filmstrip->height() / 2));
    // The tolerance is the time one pixel covers: 0.1 s if the filmstrip were 600 pixels wide.
    EXPECT_NEAR(player.time, 0.75 * 60, 60.0 / filmstrip->width());

    // The transport row plays, pauses a slow rate set elsewhere, and steps one frame.
    player.moves.clear();
    auto* play = strip.transport()->findChild<QToolButton*>(QStringLiteral("playPause"));
    play->click();
    // Set directly on the field, the rate adds no entry to the log; the next click must treat 0.5
    // as playing and log "rate 0".
    player.rate = 0.5f;
    play->click();
    strip.transport()->findChild<QToolButton*>(QStringLiteral("stepBackward"))->click();
    strip.transport()->findChild<QToolButton*>(QStringLiteral("stepForward"))->click();
    EXPECT_EQ(player.moves, (std::vector<std::string>{"rate 1", "rate 0", "step -1", "step 1"}));
}

}  // namespace
}  // namespace dorvik
