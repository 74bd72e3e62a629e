/*
 * Drives the filmstrip, the scrubber bar and the subclip bars with synthetic mouse events and
 * checks the callbacks they fire and the pixels they draw. Widgets get a fixed size so that an x
 * position turns into a round fraction or number of seconds, and the callbacks append to local
 * vectors that are compared with the expected lists. The mouse helpers deliver through
 * QApplication::sendEvent, so the widget has handled an event by the time the helper returns.
 * Frame pictures arrive asynchronously, so a test that looks at them first waits until
 * pendingReads() is zero.
 */
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "review_ui/FilmstripScrubberLayout.h"
#include "review/FilmstripService.h"
#include "review_ui/views/FilmstripScrubberView.h"
#include "review_ui/views/ScrubberView.h"
#include "review_ui/views/SubclipBarsView.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Sends a left-button event at (x, y); moves carry the held button unless `hovering`.
void mouse(QWidget& widget, QEvent::Type type, double x, double y = 10, bool hovering = false) {
    const QPointF local(x, y);
    // Qt's buttons() is the state after the event: a press already includes the left button, a
    // release no longer does. A move with the button held is a drag, one without it a hover.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || hovering ? Qt::NoButton : Qt::LeftButton;
    // A move has no causing button in Qt, so button() is NoButton even in the middle of a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void press(QWidget& w, double x, double y = 10) { mouse(w, QEvent::MouseButtonPress, x, y); }
void drag(QWidget& w, double x, double y = 10) { mouse(w, QEvent::MouseMove, x, y); }
void release(QWidget& w, double x, double y = 10) { mouse(w, QEvent::MouseButtonRelease, x, y); }
void hover(QWidget& w, double x, double y = 10) { mouse(w, QEvent::MouseMove, x, y, true); }

// Shown on the application's dark palette, as the window shows it.
QImage render(QWidget& widget) {
    // The palette goes on the window, not the widget, so that a child rendered alone gets the same
    // colours as its surroundings.
    view_style::applyDarkPalette(widget.window());
    widget.show();
    // Delivers the pending show, resize and layout events; a grab before that could catch the old
    // geometry.
    QApplication::processEvents();
    return widget.grab().toImage();
}

// With DORVIK_SCREENSHOTS set, keeps the picture there for a look.
void keep(QWidget& widget, const char* name) {
    if (const char* dir = std::getenv("DORVIK_SCREENSHOTS"))
        render(widget).save(QString::fromUtf8(dir) + "/" + name + ".png");
}

int brightPixels(const QImage& image) {
    int n = 0;
    // Counts pixels with a grey value above 90, each true comparison adding 1. A dark background
    // contributes nothing, so the count measures light text or drawing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 90;
    return n;
}

// The ASSERT returns from this helper only; the calling test goes on after a failed save. JPEG is
// lossy, so callers compare colour channels with a threshold instead of testing for the exact
// colour.
void saveSolid(const fs::path& file, QColor colour) {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 95));
}

// With no label, the index is what names the subclip: index 1 shows as "Subclip 1".
Subclip subclip(const std::string& id, double in, double out, std::int64_t index,
                std::optional<std::string> label = std::nullopt) {
    Subclip s;
    s.id = id;
    s.inSeconds = in;
    s.outSeconds = out;
    s.creationIndex = index;
    s.label = std::move(label);
    return s;
}

}  // namespace

TEST(FilmstripScrubberView, PressAndDragReportFractionsButReleaseDoesNot) {
    TextScaler scaler;
    FilmstripScrubberView strip(&scaler);
    std::vector<double> seeks;
    strip.setOnSeek([&](double f) { seeks.push_back(f); });
    strip.resize(300, 64);
    strip.setFrames({}, false);  // an empty strip still takes clicks
    render(strip);
    EXPECT_EQ(strip.height(), 64);

    // Fractions are x over the width of 300: 75 gives 0.25 and 150 gives 0.5. Beyond the edges
    // they are clamped, so -40 gives 0 and 420 gives 1, and y = 70 below the strip does not end
    // the drag. The release and the hover at 30, which would be 0.1, must add nothing to the list.
    press(strip, 75, 32);
    drag(strip, 150, 32);
    drag(strip, -40, 32);
    drag(strip, 420, 70);
    release(strip, 420, 70);
    hover(strip, 30, 32);
    EXPECT_EQ(seeks, (std::vector<double>{0.25, 0.5, 0, 1}));
}

TEST(FilmstripScrubberView, EmptyStripSaysSoOnlyWhileGenerating) {
    TextScaler scaler;
    FilmstripScrubberView strip(&scaler);
    strip.resize(300, 64);
    strip.setFrames({}, false);
    EXPECT_EQ(brightPixels(render(strip)), 0);
    // The second argument is the generating flag. The same empty list now has to draw a message,
    // where with false it drew no bright pixel at all.
    strip.setFrames({}, true);
    EXPECT_GT(brightPixels(render(strip)), 20);
    keep(strip, "filmstrip-generating");
}

TEST(FilmstripScrubberView, AMissingFrameIsABlackCellBetweenItsNeighbours) {
    test::TempDir dir;
    saveSolid(dir / "frame-00.jpg", QColor(220, 40, 40));
    saveSolid(dir / "frame-02.jpg", QColor(40, 40, 220));
    TextScaler scaler;
    FilmstripScrubberView strip(&scaler);
    strip.resize(302, 64);  // three cells 100 points wide
    strip.setFrames({dir / "frame-00.jpg", dir / "frame-01.jpg", dir / "frame-02.jpg"}, false);
    // The file of the middle frame was never written, so a read that fails must also count as
    // finished or this wait would time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.pictures().pendingReads() == 0; }, 5000));
    const QImage shot = render(strip);
    const double dpr = shot.devicePixelRatio();
    // Takes x in widget points; the grabbed image is in device pixels, hence the scaling. Three
    // cells of 100 and two gaps of 1 make up the 302 points, so 50, 151 and 251 fall in the middle
    // of the cells.
    const auto at = [&](int x) { return QColor(shot.pixel(int(x * dpr), int(32 * dpr))); };
    EXPECT_GT(at(50).red(), 180);
    // An exact comparison works here because no JPEG is involved; the neighbours were saved with
    // 220 in their main channel and only need to exceed 180.
    EXPECT_EQ(at(151), QColor(Qt::black));
    EXPECT_GT(at(251).blue(), 180);
}

TEST(ScrubberView, PressesSeekOrMoveTheBracketUnderThePointer) {
    ScrubberView bar;
    bar.resize(300, 20);
    // The values are position, duration, in and out. 300 points for 60 seconds make 5 points a
    // second, which puts in = 15 at x 75 and out = 45 at x 225.
    bar.setValues({30, 60, 15, 45});  // brackets at x 75 and 225
    std::vector<double> seeks, ins, outs;
    bar.setOnSeek([&](double t) { seeks.push_back(t); });
    bar.setOnDraftInChanged([&](double t) { ins.push_back(t); });
    bar.setOnDraftOutChanged([&](double t) { outs.push_back(t); });
    render(bar);
    EXPECT_EQ(bar.height(), 20);

    press(bar, 150);  // seek, then drag out of the bar on both sides
    drag(bar, -30);
    drag(bar, 330);
    release(bar, 330);
    // 150 / 5 is 30 seconds; -30 and 330 lie outside the bar and are clamped to 0 and to the
    // duration of 60.
    EXPECT_EQ(seeks, (std::vector<double>{30, 0, 60}));

    press(bar, 80);  // on the in bracket: it jumps under the pointer, even without movement
    drag(bar, 90);
    release(bar, 90);
    // The press is 5 points beside the bracket and still takes hold of it. It reports the
    // pointer's time, 80 / 5 = 16, not the bracket's 15, and the drag then reports 90 / 5 = 18.
    EXPECT_EQ(ins, (std::vector<double>{16, 18}));

    press(bar, 220);  // the out bracket may be dragged before the in point: the caller decides
    drag(bar, 30);
    release(bar, 30);
    // 220 / 5 is 44, and 30 / 5 is 6, which is earlier than the in point of 15 and is reported
    // without being clamped to it.
    EXPECT_EQ(outs, (std::vector<double>{44, 6}));
    // Still the three seeks from the first gesture: moving a bracket does not seek as well.
    EXPECT_EQ(seeks.size(), 3u);

    // Without its callback a bracket is only drawn: a press on it seeks.
    bar.setOnDraftInChanged({});
    press(bar, 75);
    release(bar, 75);
    // x 75 is exactly on the in bracket, 75 / 5 = 15, yet the time now goes to the seek callback
    // and the list of in points stays at two.
    EXPECT_EQ(seeks.back(), 15);
    EXPECT_EQ(ins.size(), 2u);
}

TEST(ScrubberView, WithoutADurationEveryPressSeeksToTheStart) {
    ScrubberView bar;
    bar.resize(300, 20);
    // The duration is 0 while position, in and out are not, so no x can stand for a time. Each
    // press must report 0 whatever its x, and the brackets must not react even though the in
    // callback is set.
    bar.setValues({10, 0, 5, 8});
    std::vector<double> seeks, ins;
    bar.setOnSeek([&](double t) { seeks.push_back(t); });
    bar.setOnDraftInChanged([&](double t) { ins.push_back(t); });
    render(bar);
    press(bar, 0);
    press(bar, 200);
    EXPECT_EQ(seeks, (std::vector<double>{0, 0}));
    EXPECT_TRUE(ins.empty());
}

TEST(SubclipBarsView, ClicksSelectTheBarOnTopAndToolTipsNameIt) {
    SubclipBarsView bars;
    bars.resize(600, 12);
    // 600 points for 60 seconds make 10 points a second: "a" covers x 150 to 300 and "b" 250 to
    // 400, so they overlap from 250 to 300. "b" is the active one.
    bars.setSubclips({subclip("a", 15, 30, 1), subclip("b", 25, 40, 2, "Intro")}, 60, std::string("b"));
    std::vector<std::string> selected;
    bars.setOnSelectSubclip([&](const Subclip& s) { selected.push_back(s.id); });
    // Taken before the clicks, so the colour checks further down see the bars as setSubclips left
    // them.
    const QImage shot = render(bars);
    EXPECT_EQ(bars.height(), 12);

    const struct {
        double pressX, releaseX;
        std::optional<std::string> selected;
    } clicks[] = {
        {200, 200, "a"}, {280, 280, "b"},   // the overlap belongs to the later bar
        {100, 100, std::nullopt},           // beside the bars
        {200, 350, std::nullopt},           // pressed on one bar, released on another
    };
    for (const auto& c : clicks) {
        selected.clear();
        press(bars, c.pressX, 9);
        release(bars, c.releaseX, 9);
        // An empty list stands for "no callback", which lets the table express both outcomes with
        // one optional.
        EXPECT_EQ(selected.empty() ? std::nullopt : std::optional(selected.front()), c.selected) << c.pressX;
    }

    // The active bar is the full accent colour, the other fainter.
    const double dpr = shot.devicePixelRatio();
    const auto at = [&](int x) { return QColor(shot.pixel(int(x * dpr), int(9 * dpr))); };
    // 350 lies only in "b" and 200 only in "a", both clear of the overlap, so each pixel shows the
    // colour of a single bar.
    EXPECT_EQ(at(350), style::appAccentColor());
    EXPECT_NE(at(200), style::appAccentColor());

    const auto askToolTip = [&](double x) {
        // Sending the help event directly skips the time the pointer would have to rest before Qt
        // asks for a tip.
        QHelpEvent help(QEvent::ToolTip, QPoint(int(x), 9), bars.mapToGlobal(QPoint(int(x), 9)));
        QApplication::sendEvent(&bars, &help);
    };
    askToolTip(200);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Subclip 1"));
    askToolTip(350);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Intro"));
    askToolTip(100);  // between bars the tip goes away
    // Qt hides a tip after a short delay, so this polls instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

TEST(SubclipBarsView, NoDurationMeansAnEmptyStrip) {
    SubclipBarsView bars;
    bars.resize(600, 12);
    bars.setSubclips({subclip("a", 15, 30, 1)}, 0, std::nullopt);
    bool called = false;
    bars.setOnSelectSubclip([&](const Subclip&) { called = true; });
    const QImage shot = render(bars);
    EXPECT_EQ(bars.height(), 12);
    // With a duration of 60 the bar would cover x 150 to 300, so 200 is a point where a wrongly
    // drawn bar would show.
    EXPECT_NE(QColor(shot.pixel(int(200 * shot.devicePixelRatio()), 9)), style::appAccentColor());
    press(bars, 200, 9);
    release(bars, 200, 9);
    EXPECT_FALSE(called);
}

// The three controls as the review workspace stacks them, over a real clip's filmstrip.
TEST(ScrubViewsScreenshot, ReviewTimeline) {
    test::TempDir dir;
    const fs::path clip = dir / "clip.mp4";
    // The clip lasts 6 seconds. The same 6 is passed as the duration to the subclip bars and the
    // scrubber below, so the three must change together.
    test::generateMedia(clip, {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-c:v", "libx264",
                               "-pix_fmt", "yuv420p"});
    const auto frames = test::await(
        FilmstripService::generateFrames(clip, "5F0C2A9E-31B4-4C8E-9D2A-7E1B6C3F4A80", dir / "cache"));

    QWidget window;
    view_style::applyDarkPalette(&window);
    view_style::fillBackground(&window, QColor(20, 20, 22));
    TextScaler scaler;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 6, 16, 12);
    column->setSpacing(6);
    auto* bars = new SubclipBarsView(&window);
    // Covers the awkward shapes: "b" and "c" overlap from 2.8 to 3.0, and "d" has no length at
    // all. The scrubber's in and out, 2.1 and 3.0, are those of the active "b".
    bars->setSubclips({subclip("a", 0.4, 1.5, 1), subclip("b", 2.1, 3.0, 2, "Intro"), subclip("c", 2.8, 4.6, 3),
                       subclip("d", 5.2, 5.2, 4)},
                      6, std::string("b"));
    auto* bar = new ScrubberView(&window);
    bar->setValues({2.4, 6, 2.1, 3.0});
    auto* strip = new FilmstripScrubberView(&scaler, &window);
    strip->setFrames(frames, false);
    column->addWidget(bars);
    column->addWidget(bar);
    column->addWidget(strip);
    window.resize(720, 130);
    render(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->pictures().pendingReads() == 0; }, 10000));
    // A read that failed also leaves the pending count, so only the null check shows that each
    // frame was really decoded.
    for (int i = 0; i < strip->pictures().count(); ++i) EXPECT_FALSE(strip->pictures().image(i).isNull()) << i;
    keep(window, "review-timeline");
}
