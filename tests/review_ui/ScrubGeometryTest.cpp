/*
 * Checks the geometry of the player's three scrubbing surfaces: the filmstrip, the scrub bar and
 * the subclip bars above a clip. The layout functions turn times and sizes into rectangles, and
 * the hit tests take those rectangles back to decide what a press means, so drawing and pressing
 * share one set of numbers. Most tables include missing durations, zero widths or out-of-range
 * times, which have to give an empty or clamped result instead of a division by zero. The frame
 * choice is the one part that needs files on disk.
 */
#include "review_ui/FilmstripScrubberLayout.h"
#include "review_ui/ScrubBarLayout.h"
#include "review/SeekFraction.h"
#include "review_ui/SubclipBarsLayout.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares with a small tolerance because the positions come from divisions that are not exact in
// doubles. The text tells which rectangle failed, since the failure is reported from in here.
void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

// Leaves the label unset, which the tool tip test relies on.
Subclip subclip(const std::string& id, double in, double out, std::int64_t creationIndex = 1) {
    Subclip s;
    s.id = id;
    s.inSeconds = in;
    s.outSeconds = out;
    s.creationIndex = creationIndex;
    return s;
}

}  // namespace

// The share is x / width held within 0 and 1, so 75 of 300 gives 0.25. Widths below 1 behave as if
// they were 1, which is why 0.4 on a width of 0 stays 0.4.
TEST(SeekFraction, IsThePointerShareOfTheWidthWithinZeroAndOne) {
    const struct {
        double x, width, fraction;
    } cases[] = {
        {0, 300, 0},     {75, 300, 0.25}, {300, 300, 1},
        {-40, 300, 0},   {450, 300, 1},  // dragged past either end
        {0.4, 1, 0.4},   {0.4, 0, 0.4},   {5, 0.5, 1}, {-1, 0, 0},  // before layout: x itself
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(seekFraction(c.x, c.width), c.fraction) << c.x << " of " << c.width;
}

TEST(FilmstripScrubberLayout, CellsShareTheWidthWithOnePointGaps) {
    const QRectF strip(0, 0, 300, 64);
    const auto cells = filmstrip_scrubber::cellRects(15, strip);
    ASSERT_EQ(cells.size(), 15u);
    // Fifteen cells have 14 gaps of one point between them, leaving 286 points to share, about
    // 19.07 each. The last cell then ends exactly at the strip's right edge, as checked after the
    // loop.
    const double w = (300.0 - 14) / 15;
    for (std::size_t i = 0; i < cells.size(); ++i)
        expectRect(cells[i], QRectF(i * (w + 1), 0, w, 64), "cell " + std::to_string(i));
    EXPECT_NEAR(cells.back().right(), 300, 1e-9);

    expectRect(filmstrip_scrubber::cellRects(1, strip).at(0), strip, "one cell");
    EXPECT_TRUE(filmstrip_scrubber::cellRects(0, strip).empty());
    // Narrower than its gaps: cells shrink to nothing rather than turn negative.
    EXPECT_EQ(filmstrip_scrubber::cellRects(15, QRectF(0, 0, 10, 64)).at(3).width(), 0);
}

// The result is the part of the image to draw, in image coordinates. The larger scale factor wins
// so that the cell is covered: for 320×180 in 20×64 that is 64 / 180, which shows 20 × 180 / 64 =
// 56.25 of the width, starting at (320 − 56.25) / 2 = 131.875. An empty image or cell gives an
// empty rectangle.
TEST(FilmstripScrubberLayout, PicturesFillTheirCellShowingTheCentre) {
    const struct {
        QSizeF image, cell;
        QRectF source;
    } cases[] = {
        {{320, 180}, {320, 180}, {0, 0, 320, 180}},
        {{320, 180}, {160, 90}, {0, 0, 320, 180}},
        {{320, 180}, {20, 64}, {131.875, 0, 56.25, 180}},  // a narrow cell shows the middle strip
        {{100, 200}, {100, 100}, {0, 50, 100, 100}},       // a portrait picture in a square cell
        {{0, 0}, {20, 64}, {}},
        {{320, 180}, {0, 64}, {}},
    };
    for (const auto& c : cases)
        expectRect(filmstrip_scrubber::fillSource(c.image, c.cell), c.source,
                   std::to_string(c.image.width()) + "x" + std::to_string(c.image.height()) + " in " +
                       std::to_string(c.cell.width()) + "x" + std::to_string(c.cell.height()));
}

TEST(FilmstripScrubberLayout, EmptyStripTextAndGradedFrames) {
    EXPECT_EQ(filmstrip_scrubber::emptyText(true), QStringLiteral("Generating filmstrip…"));
    EXPECT_TRUE(filmstrip_scrubber::emptyText(false).isEmpty());

    test::TempDir dir;
    // Real files are needed because the choice depends on which ones exist. Frame 00 has a graded
    // twin, frame 01 has none, and frame 02 is never written at all.
    test::writeFile(dir / "frame-00.jpg", "a");
    test::writeFile(dir / "frame-00.color.jpg", "b");
    test::writeFile(dir / "frame-01.jpg", "c");
    const std::vector<fs::path> frames{dir / "frame-00.jpg", dir / "frame-01.jpg", dir / "frame-02.jpg"};
    // A frame without a graded twin keeps its plain path, and so does one with no file yet. The
    // list keeps its length and order, so each frame stays in its own cell.
    EXPECT_EQ(filmstrip_scrubber::framesToShow(frames, true),
              (std::vector<fs::path>{dir / "frame-00.color.jpg", dir / "frame-01.jpg", dir / "frame-02.jpg"}));
    // With grading off the twin of frame 00 is ignored although it exists.
    EXPECT_EQ(filmstrip_scrubber::framesToShow(frames, false), frames);
}

// Progress turns a time into a share of the duration, and timeAt goes the other way from a pointer
// position. A duration that is zero, negative or NaN gives 0 in both.
TEST(ScrubBarLayout, ProgressAndPressTimes) {
    const struct {
        double current, duration, progress;
    } progress[] = {
        {30, 60, 0.5}, {90, 60, 1}, {-5, 60, 0}, {5, 0, 0}, {5, -3, 0}, {5, kNaN, 0},
    };
    for (const auto& c : progress)
        EXPECT_DOUBLE_EQ(scrub_bar::progress(c.current, c.duration), c.progress) << c.current << "/" << c.duration;

    // A press is turned into a share of the width and multiplied by the duration: 150 of 300 is a
    // half, so 30 of 60 seconds. Presses past an edge give the start or the end of the clip.
    const struct {
        double x, width, duration, seconds;
    } presses[] = {
        {150, 300, 60, 30}, {0, 300, 60, 0}, {-10, 300, 60, 0}, {400, 300, 60, 60},
        {0.5, 1, 60, 30},   // before layout
        {100, 300, 0, 0},   {100, 300, -5, 0}, {100, 300, kNaN, 0},  // no duration: always the start
    };
    for (const auto& c : presses)
        EXPECT_DOUBLE_EQ(scrub_bar::timeAt(c.x, c.width, c.duration), c.seconds) << c.x << " on " << c.width;
}

TEST(ScrubBarLayout, TrackPlayheadRangeAndBrackets) {
    // The values are current time, duration, in point and out point. Sixty seconds on 300 points
    // is 5 points a second, so the playhead centre falls at 150 and the brackets at 75 and 225.
    // The rectangles below are centred on those positions, for example the 12-point playhead from
    // 144.
    const auto l = scrub_bar::layout({30, 60, 15, 45}, 300);
    expectRect(l.track, {0, 8, 300, 4}, "track");
    expectRect(l.played, {0, 8, 150, 4}, "played");
    expectRect(l.playhead, {144, 4, 12, 12}, "playhead");
    // The three are optional and are dereferenced below, so the test has to stop here if one is
    // missing.
    ASSERT_TRUE(l.range && l.inBracket && l.outBracket);
    expectRect(*l.range, {75, 0, 150, 20}, "range");
    // An I-beam 20 points tall whose 6-point caps meet the top and bottom edges, in a 22-point touch area.
    expectRect(l.inBracket->bar, {74, 0, 2, 20}, "in bar");
    expectRect(l.inBracket->topCap, {72, 0, 6, 4}, "in top cap");
    expectRect(l.inBracket->bottomCap, {72, 16, 6, 4}, "in bottom cap");
    expectRect(l.inBracket->handle, {64, 0, 22, 20}, "in handle");
    expectRect(l.outBracket->bar, {224, 0, 2, 20}, "out bar");

    // An in point after the out point still shades the span between them.
    expectRect(*scrub_bar::layout({30, 60, 45, 15}, 300).range, {75, 0, 150, 20}, "reversed range");
    // Points outside the clip are drawn where they fall, off the track.
    const auto outside = scrub_bar::layout({0, 60, -6, 66}, 300);
    // At 5 points a second, −6 seconds falls at −30 and 66 seconds at 330; the bar starts one
    // point to the left of each. Unlike the playhead, brackets are not held to the track.
    expectRect(outside.inBracket->bar, {-31, 0, 2, 20}, "before the start");
    expectRect(outside.outBracket->bar, {329, 0, 2, 20}, "after the end");
    // The playhead stops at either edge.
    expectRect(scrub_bar::layout({90, 60, std::nullopt, std::nullopt}, 300).playhead, {294, 4, 12, 12}, "past the end");
    expectRect(scrub_bar::layout({-3, 60, std::nullopt, std::nullopt}, 300).played, {0, 8, 0, 4}, "before the start");
}

// A bracket needs its own point, the range needs both, and all three need a duration above zero.
// Without one there is no scale to place them by, even when the points are set.
TEST(ScrubBarLayout, WhatIsDrawnDependsOnDurationAndPoints) {
    const struct {
        const char* what;
        scrub_bar::Values values;
        bool range, in, out;
    } cases[] = {
        {"both points", {0, 60, 10, 20}, true, true, true},
        {"in only", {0, 60, 10, std::nullopt}, false, true, false},
        {"out only", {0, 60, std::nullopt, 20}, false, false, true},
        {"no points", {0, 60, std::nullopt, std::nullopt}, false, false, false},
        {"no duration", {10, 0, 10, 20}, false, false, false},
        {"negative duration", {10, -1, 10, 20}, false, false, false},
    };
    for (const auto& c : cases) {
        const auto l = scrub_bar::layout(c.values, 300);
        EXPECT_EQ(l.range.has_value(), c.range) << c.what;
        EXPECT_EQ(l.inBracket.has_value(), c.in) << c.what;
        EXPECT_EQ(l.outBracket.has_value(), c.out) << c.what;
    }
    // Without a duration the played part is empty and the playhead stands at the leading edge.
    const auto none = scrub_bar::layout({10, 0, 10, 20}, 300);
    EXPECT_EQ(none.played.width(), 0);
    EXPECT_EQ(none.playhead.center().x(), 0);
}

// A press is tested against the 22-point touch areas, not the thin bars, and their edges belong to
// them. The in bracket's area runs from 64 to 86, so 63.5 already seeks.
TEST(ScrubBarLayout, PressesGoToDraggableBracketsElseSeek) {
    using scrub_bar::Target;
    const auto l = scrub_bar::layout({0, 60, 15, 45}, 300);  // brackets at x 75 and 225
    const struct {
        QPointF point;
        bool inDraggable, outDraggable;
        Target target;
    } cases[] = {
        {{75, 10}, true, true, Target::inBracket},
        {{64, 0}, true, true, Target::inBracket},   // the touch area's corner
        {{86, 20}, true, true, Target::inBracket},  // and its opposite corner
        {{63.5, 10}, true, true, Target::seek},
        {{230, 10}, true, true, Target::outBracket},
        {{150, 10}, true, true, Target::seek},
        {{75, 10}, false, true, Target::seek},  // a bracket without a callback lets the press seek
        {{225, 10}, true, false, Target::seek},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrub_bar::targetAt(l, c.point, c.inDraggable, c.outDraggable), c.target)
            << c.point.x() << "," << c.point.y();
    // Where the handles overlap, the out bracket lies on top.
    const auto close = scrub_bar::layout({0, 60, 30, 31}, 300);
    // The points at 30 and 31 seconds lie at 150 and 155, so their touch areas run from 139 to 161
    // and from 144 to 166, and 152 is inside both. If the out bracket cannot be dragged, the press
    // falls through to the in bracket below it instead of seeking.
    EXPECT_EQ(scrub_bar::targetAt(close, {152, 10}, true, true), Target::outBracket);
    EXPECT_EQ(scrub_bar::targetAt(close, {152, 10}, true, false), Target::inBracket);
}

// Sixty seconds on 600 points is 10 points a second, so 15 to 30 seconds gives a bar from 150 that
// is 150 wide. The bar starts at the in point and is at least 2 points wide, which keeps short,
// reversed and NaN ranges visible: 0.1 seconds would be 1 point and becomes 2. Bars that run past
// the clip are not cut off.
TEST(SubclipBarsLayout, BarsCoverTheirRangeOnTheStripBottom) {
    const struct {
        const char* what;
        double in, out;
        QRectF bar;
    } cases[] = {
        {"15 to 30 s", 15, 30, {150, 6, 150, 6}},
        {"in equals out", 10, 10, {100, 6, 2, 6}},
        {"out before in", 30, 20, {300, 6, 2, 6}},
        {"narrower than 2", 15, 15.1, {150, 6, 2, 6}},
        {"out not a number", 15, kNaN, {150, 6, 2, 6}},
        {"past the end", 50, 70, {500, 6, 200, 6}},
        {"before the start", -6, 6, {-60, 6, 120, 6}},
    };
    for (const auto& c : cases) expectRect(subclip_bars::barRect(c.in, c.out, 60, 600, 6, 12), c.bar, c.what);
    // Other heights keep the bar's bottom on the strip's bottom.
    expectRect(subclip_bars::barRect(0, 30, 60, 600, 4, 20), {0, 16, 300, 4}, "4 in 20");
}

TEST(SubclipBarsLayout, NoBarsWithoutADuration) {
    const std::vector<Subclip> subclips{subclip("a", 1, 2), subclip("b", 3, 4)};
    for (double duration : {0.0, -1.0, kNaN}) EXPECT_TRUE(subclip_bars::barRects(subclips, duration, 600, 6, 12).empty());
    EXPECT_TRUE(subclip_bars::barRects({}, 60, 600, 6, 12).empty());
    // The same subclips do give bars once the duration is valid, so the empty results above come
    // from the duration alone.
    EXPECT_EQ(subclip_bars::barRects(subclips, 60, 600, 6, 12).size(), 2u);
}

TEST(SubclipBarsLayout, ClicksActiveBarAndToolTips) {
    const std::vector<Subclip> subclips{subclip("a", 15, 30), subclip("b", 25, 40)};
    // Bars come back in the order of the subclips, so the index found by a click is also the index
    // of the subclip.
    const auto bars = subclip_bars::barRects(subclips, 60, 600, 6, 12);  // 150–300 and 250–400
    const struct {
        QPointF point;
        std::optional<std::size_t> bar;
    } clicks[] = {
        {{200, 9}, 0}, {{280, 9}, 1},  // the overlap belongs to the later bar
        {{150, 6}, 0}, {{400, 12}, 1},  // corners included
        {{100, 9}, std::nullopt}, {{200, 3}, std::nullopt},  // beside and above the bars
    };
    for (const auto& c : clicks) EXPECT_EQ(subclip_bars::barAt(bars, c.point), c.bar) << c.point.x() << "," << c.point.y();

    // Activity is decided by id, and with no active id no bar is lit.
    EXPECT_FALSE(subclip_bars::isActive(subclips[0], std::nullopt));
    EXPECT_TRUE(subclip_bars::isActive(subclips[0], std::string("a")));
    EXPECT_FALSE(subclip_bars::isActive(subclips[1], std::string("a")));

    // The creation index of 2 supplies the number in the fallback text; it is not the place in a
    // list. A label, once set, replaces that text entirely.
    Subclip intro = subclip("c", 0, 1, 2);
    EXPECT_EQ(subclip_bars::toolTip(intro), QStringLiteral("Subclip 2"));
    intro.label = "Intro";
    EXPECT_EQ(subclip_bars::toolTip(intro), QStringLiteral("Intro"));
}
