/*
 * Checks the geometry behind the crop canvas: placing the source frame, snapping, moving and
 * resizing the crop, hit testing, the guide lines and a whole drag. Crops are in normalised units,
 * 0 to 1 of the source frame, while pointers and drawn shapes are in canvas points, and the fitted
 * frame rectangle converts between the two. Most tests call one free function with a table of
 * cases; the last one drives a CropDrag through press, moveTo and release in that order.
 */
#include "reframe_ui/CropCanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::crop_canvas;

namespace {

// 9/16 divided by 16/9 is 0.5625 * 0.5625 = 0.31640625. A crop of full height therefore needs this
// share of the source's width to come out as 9:16.
constexpr double kQ = 0.31640625;  // 9:16 output on a 16:9 source, in normalised units
const NormalizedRect kTall{0.3, 0, kQ, 1};

void expectRect(const NormalizedRect& got, const NormalizedRect& want, double tolerance = 1e-6) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

// The small slack lets a crop that touches the far edge pass when x + width rounds to just above
// 1.
bool insideUnit(const NormalizedRect& r) {
    const double e = 1e-9;
    return r.x >= -e && r.y >= -e && r.x + r.width <= 1 + e && r.y + r.height <= 1 + e;
}

}  // namespace

// The frame keeps its aspect and is centred in the spare room: 1920x1080 in 800x800 scales to
// 800x450, leaving (800 - 450) / 2 = 175 above. A displayed size with a zero or negative side has
// no aspect, so the canvas itself is the result.
TEST(CropCanvasGeometry, FitsTheSourceFrameIntoTheCanvas) {
    struct Case {
        QSizeF canvas, displayed;
        QRectF fitted;
    } cases[] = {
        {{800, 800}, {1920, 1080}, {0, 175, 800, 450}},   // letter-boxed
        {{1000, 450}, {1920, 1080}, {100, 0, 800, 450}},  // pillar-boxed
        {{1600, 900}, {1920, 1080}, {0, 0, 1600, 900}},   // equal aspect fills
        {{640, 480}, {0, 1080}, {0, 0, 640, 480}},        // not measured: the whole canvas
        {{640, 480}, {1920, -1}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const QRectF got = fittedFrame(c.canvas, c.displayed);
        EXPECT_NEAR(got.x(), c.fitted.x(), 1e-9) << c.canvas.width() << "x" << c.canvas.height();
        EXPECT_NEAR(got.y(), c.fitted.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.fitted.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.fitted.height(), 1e-9);
    }
}

// The order of the targets decides, not their distance. For origin 0.337 and size 0.66 the right
// edge target 0.34 is 0.003 away and the centre on the right third, 0.3367, only 0.0003 away, yet
// 0.34 wins. Changing the order in snapOrigin changes where crops land.
TEST(CropCanvasGeometry, SnapTakesTheFirstCloseTargetInOrder) {
    struct Case {
        double origin, size, want;
    } cases[] = {
        {0.337, 0.66, 0.34},           // 1 − w comes before the nearer 2/3 − w/2
        {0.005, 0.66, 0.0},            // the left edge
        {0.012, 0.5, 0.012},           // exactly the tolerance away: no snap
        {0.2490, 0.5, 0.25},           // centred
        {1.0 / 3 - 0.1 + 0.011, 0.2, 1.0 / 3 - 0.1},  // centre on the left third
        {0.45, 0.2, 0.45},             // nothing near
    };
    for (const Case& c : cases) EXPECT_NEAR(snapOrigin(c.origin, c.size, kSnapTolerance), c.want, 1e-12) << c.origin;
}

// The translation is divided by the fitted size, so 100 points of 800 add 0.125 to x and give
// 0.425. Too long a drag stops at the edge, x = 1 - kQ on the right, without narrowing the crop.
// As kTall fills the height, a vertical drag leaves y at 0.
TEST(CropCanvasGeometry, MoveDragsKeepTheSizeInsideTheFrame) {
    const QRectF fitted(0, 0, 800, 450);
    struct Case {
        QPointF translation;
        NormalizedRect want;
    } cases[] = {
        {{100, 0}, {0.425, 0, kQ, 1}},
        {{1000, 0}, {1 - kQ, 0, kQ, 1}},
        {{-1000, 300}, {0, 0, kQ, 1}},
        {{4, 0}, {0.305, 0, kQ, 1}},
    };
    for (const Case& c : cases) expectRect(moved(kTall, c.translation, fitted, kSnapTolerance), c.want);
}

// The corner opposite the dragged one stays put. With bottomRight at (500, 500) the pointer asks
// for 0.2 by 0.5, but a width of 0.2 needs a height of 0.2 / 0.31640625 = 0.632099, so the height
// grows past the pointer. With topLeft the height 0.5 decides, giving a width of 0.158203 measured
// back from the fixed right edge at 0.616406.
TEST(CropCanvasGeometry, CornerDragsHoldTheOutputShape) {
    const QRectF fitted(0, 0, 1000, 1000);  // normalised point (a, b) is canvas point (1000a, 1000b)
    const QSizeF source(1920, 1080);
    struct Case {
        Corner corner;
        QPointF pointer;
        NormalizedRect want;
    } cases[] = {
        {Corner::bottomRight, {500, 500}, {0.3, 0, 0.2, 0.632099}},
        {Corner::topLeft, {500, 500}, {0.458203, 0.5, 0.158203, 0.5}},
        // Both sides raised to the minimum, then the width cut back to the output's shape.
        {Corner::bottomRight, {310, 10}, {0.3, 0, 0.015820, 0.05}},
    };
    for (const Case& c : cases) {
        const auto got = cornerDragged(kTall, c.corner, c.pointer, fitted, source, 0.5625, kSnapTolerance);
        ASSERT_TRUE(got);
        expectRect(*got, c.want, 1e-6);
    }
}

TEST(CropCanvasGeometry, ACornerPastTheEdgeShrinksTheCropAndNothingMovesWithoutAFrame) {
    const QRectF fitted(0, 0, 1000, 1000);
    for (const Corner corner : kCorners) {
        // These pointers lie outside the frame or on its corner, and some fall on the far side of
        // the fixed corner, so the drag is also tried turned inside out.
        for (const QPointF pointer : {QPointF(-500, -500), QPointF(1500, 1500), QPointF(-200, 1200), QPointF(0, 0)}) {
            const auto got = cornerDragged({0.2, 0.2, 0.6, 0.6}, corner, pointer, fitted, {1920, 1080}, 0.5625,
                                           kSnapTolerance);
            ASSERT_TRUE(got);
            EXPECT_TRUE(insideUnit(*got)) << int(corner) << " " << pointer.x();
        }
    }
    // A fitted frame of zero width can't turn canvas points into normalised ones, so the result is
    // empty rather than a division by zero.
    EXPECT_FALSE(cornerDragged(kTall, Corner::topLeft, {5, 5}, QRectF(0, 0, 0, 300), {1920, 1080}, 0.5625,
                               kSnapTolerance));
}

// Handles are tested before the inside, since a corner point belongs to both. The point (306, 98)
// is about 6.3 points from the corner at (300, 100) and still takes the handle.
TEST(CropCanvasGeometry, OnlyTheCropAndItsHandlesTakeAPress) {
    const QRectF crop(100, 100, 200, 300);
    struct Case {
        QPointF point;
        Hit::Kind kind;
        Corner corner;
    } cases[] = {
        {{100, 100}, Hit::Kind::handle, Corner::topLeft},
        {{306, 98}, Hit::Kind::handle, Corner::topRight},   // the disc reaches outside the crop
        {{95, 400}, Hit::Kind::handle, Corner::bottomLeft},
        {{300, 400}, Hit::Kind::handle, Corner::bottomRight},
        {{200, 250}, Hit::Kind::inside, Corner::topLeft},
        {{150, 110}, Hit::Kind::inside, Corner::topLeft},    // a safe band or grid line lies here: still a move
        {{50, 50}, Hit::Kind::none, Corner::topLeft},        // a ghost or the pan arrow may lie here
    };
    for (const Case& c : cases) {
        const Hit hit = hitTest(c.point, crop);
        EXPECT_EQ(hit.kind, c.kind) << c.point.x() << "," << c.point.y();
        // The corner has meaning only for a handle; the topLeft in the other rows just fills the
        // field.
        if (c.kind == Hit::Kind::handle) { EXPECT_EQ(hit.corner, c.corner); }
    }
}

TEST(CropCanvasGeometry, GuidesThirdsSafeAreasAndThePanArrow) {
    const QRectF crop(0, 0, 300, 600);
    const auto lines = thirdsLines(crop);
    EXPECT_EQ(lines[0], QLineF(100, 0, 100, 600));
    EXPECT_EQ(lines[1], QLineF(200, 0, 200, 600));
    EXPECT_EQ(lines[2], QLineF(0, 200, 300, 200));
    EXPECT_EQ(lines[3], QLineF(0, 400, 300, 400));

    // The bands are shares of the crop's height: 84 of 600 is 14% at the top and 132 of 600 is 22%
    // at the bottom.
    const auto [top, bottom] = safeAreaBands(crop);
    EXPECT_NEAR(top.height(), 84, 1e-9);
    EXPECT_NEAR(bottom.top(), 600 - 132, 1e-9);
    EXPECT_NEAR(bottom.bottom(), 600, 1e-9);

    // Left to right: the head points right, its base 12 points behind the tip.
    const PanArrow arrow = panArrow({0, 0, 0.2, 0.2}, {0.6, 0, 0.2, 0.2}, QRectF(0, 0, 1000, 1000));
    // The arrow joins the centres of the two crops: 0 + 0.2 / 2 = 0.1 is canvas point 100, and 0.6
    // + 0.1 = 0.7 is 700. The base corners of the head lie 6 points to either side of the shaft.
    EXPECT_EQ(arrow.start, QPointF(100, 100));
    EXPECT_EQ(arrow.end, QPointF(700, 100));
    EXPECT_NEAR(arrow.head[1].x(), 688, 1e-9);
    EXPECT_NEAR(arrow.head[1].y(), 94, 1e-9);
    EXPECT_NEAR(arrow.head[2].y(), 106, 1e-9);
    // Downwards: turned a quarter.
    const PanArrow down = panArrow({0, 0, 0.2, 0.2}, {0, 0.6, 0.2, 0.2}, QRectF(0, 0, 1000, 1000));
    EXPECT_NEAR(down.head[1].y(), 688, 1e-9);
}

// Only keyframes that are set become ghosts. The live crop stands in for the missing end of the
// line, and with no keyframe at all there is no line.
TEST(CropCanvasGeometry, PanGuidesFollowTheKeyframesAndTheLiveCrop) {
    const NormalizedRect s{0.1, 0, 0.3, 1}, e{0.6, 0, 0.3, 1}, live{0.4, 0, 0.3, 1};
    struct Case {
        std::optional<NormalizedRect> start, end;
        std::vector<NormalizedRect> ghosts;
        std::optional<std::pair<NormalizedRect, NormalizedRect>> line;
    } cases[] = {
        {std::nullopt, std::nullopt, {}, std::nullopt},
        {s, std::nullopt, {s}, std::pair{s, live}},
        {std::nullopt, e, {e}, std::pair{live, e}},
        {s, e, {s, e}, std::pair{s, e}},
    };
    for (const Case& c : cases) {
        const PanGuides g = panGuides(c.start, c.end, live);
        EXPECT_EQ(g.ghosts, c.ghosts);
        EXPECT_EQ(g.line, c.line);
    }
}

TEST(CropCanvasGeometry, ADragRemembersTheStartCropAndNeedsOnePointOfTravel) {
    CropDrag drag;
    const CropDrag::Inputs in{QRectF(0, 0, 800, 450), QSizeF(1920, 1080), 0.5625, kSnapTolerance};
    const QRectF view = toView(kTall, in.fitted);
    const QPointF pressAt = view.center();
    ASSERT_TRUE(drag.press(pressAt, kTall, in));
    EXPECT_FALSE(drag.moveTo(pressAt + QPointF(0.5, 0), kTall, in));  // below the threshold
    // The start crop is recorded only once the drag passes the threshold, so a plain click leaves
    // nothing behind.
    EXPECT_FALSE(drag.cropAtDragStart());
    auto step = drag.moveTo(pressAt + QPointF(60, 0), kTall, in);
    ASSERT_TRUE(step);
    expectRect(*step, {0.375, 0, kQ, 1});
    // Later changes measure from the remembered start, not from the crop written meanwhile.
    step = drag.moveTo(pressAt + QPointF(100, 0), *step, in);
    // 100 / 800 = 0.125 added to the original 0.3 gives 0.425. Adding it to the 0.375 passed in as
    // the current crop would count the first 60 points twice.
    expectRect(*step, {0.425, 0, kQ, 1});
    EXPECT_EQ(drag.cropAtDragStart(), kTall);
    const auto last = drag.release(pressAt + QPointF(100, 0), *step, in);
    ASSERT_TRUE(last);
    expectRect(*last, {0.425, 0, kQ, 1});
    // Release returns the final crop and then forgets the drag, so the start crop has to be read
    // before it.
    EXPECT_FALSE(drag.cropAtDragStart());
    EXPECT_FALSE(drag.active());
    EXPECT_FALSE(drag.press(QPointF(5, 5), kTall, in));  // outside the crop
}
