/*
 * Checks the wrapping layout in two halves: measure gives the size a set of items needs at a
 * width, and place gives the rectangle of each item. Both take the same item sizes and spacing and
 * must break rows at the same points, or the reserved space would not match what is drawn.
 */
#include "review_ui/FlowGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvik;

namespace {

// The largest finite double stands for an unlimited width, so no sum of item widths reaches it.
constexpr double kOpen = std::numeric_limits<double>::max();

// Uses the same spacing of 6 that the measuring tests pass, so results can be compared directly.
std::vector<QRectF> placeAt(const std::vector<QSizeF>& items, double width, QPointF origin = {}) {
    return flow_geometry::place(items, QRectF(origin, QSizeF(width, 500)), 6);
}

}  // namespace

// An item fits when its right edge is at or before the width. The three items need 40 + 6 + 50 + 6
// + 30 = 132, so 132 holds them in one row; at 131 the third wraps, leaving a widest row of 96 and
// a height of 24 + 6 + 20 = 50. The size reported is the widest row, not the offered width.
TEST(FlowGeometry, MeasuresRowsAtTheOfferedWidth) {
    const std::vector<QSizeF> three = {{40, 20}, {50, 24}, {30, 20}};
    struct Case {
        const char* name;
        std::vector<QSizeF> items;
        double width;
        QSizeF expected;
    } cases[] = {
        {"no items", {}, 100, {0, 0}},
        {"open width never wraps", three, kOpen, {40 + 6 + 50 + 6 + 30, 24}},
        {"all fit exactly", three, 132, {132, 24}},
        {"third wraps", three, 131, {96, 24 + 6 + 20}},
        {"one per row", three, 45, {50, 20 + 6 + 24 + 6 + 20}},
        {"wider than the width sits alone", {{10, 10}, {200, 30}, {10, 10}}, 100, {200, 10 + 6 + 30 + 6 + 10}},
        {"a first item wider than the width stays on the first row", {{200, 30}}, 100, {200, 30}},
    };
    for (const Case& c : cases) EXPECT_EQ(flow_geometry::measure(c.items, c.width, 6), c.expected) << c.name;
}

TEST(FlowGeometry, PlacesLeftToRightWithRowsTopAligned) {
    const auto frames = placeAt({{40, 20}, {50, 24}, {30, 20}}, 100, {10, 5});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], QRectF(10, 5, 40, 20));
    EXPECT_EQ(frames[1], QRectF(56, 5, 50, 24));  // ends at 106, inside 110
    EXPECT_EQ(frames[2], QRectF(10, 5 + 24 + 6, 30, 20));
}

TEST(FlowGeometry, AChipWiderThanTheWidthTakesARowAndTheNextStartsAnother) {
    const auto frames = placeAt({{30, 20}, {300, 20}, {30, 20}}, 100);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], QRectF(0, 0, 30, 20));
    EXPECT_EQ(frames[1], QRectF(0, 26, 300, 20));  // not shrunk
    EXPECT_EQ(frames[2], QRectF(0, 52, 30, 20));
}

TEST(FlowGeometry, PlacingAgreesWithMeasuring) {
    const std::vector<QSizeF> items = {{64, 26}, {80, 26}, {82, 26}, {80, 26}, {70, 26}};
    // At 60 each item is wider than the row and sits alone. At 150 the first two fill the row
    // exactly, 64 + 6 + 80, and at 400 all five do.
    for (double width : {60.0, 150.0, 240.0, 400.0}) {
        const QSizeF size = flow_geometry::measure(items, width, 6);
        // A null QRectF united with another gives the other, so the bounds start at the first
        // frame.
        QRectF bounds;
        for (const QRectF& f : placeAt(items, width)) bounds |= f;
        EXPECT_EQ(bounds.height(), size.height()) << width;
        EXPECT_EQ(bounds.width(), size.width()) << width;
    }
}
