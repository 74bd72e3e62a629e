/*
 * Checks where an image is placed inside a thumbnail frame: scaled to fit with its aspect kept,
 * then centred in whatever space is left over. The 16:9 placeholder follows the same rule.
 */
#include "review_ui/ThumbnailGeometry.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace thumbnail_geometry;

TEST(ThumbnailGeometry, ImagesFitWithTheirAspectKeptAndCentred) {
    struct Case {
        const char* name;
        QSizeF image;
        QRectF bounds;
        QRectF expected;
    };
    // The tighter side sets the scale: 200 × 200 in 80 × 45 becomes 45 × 45, and half the spare 35
    // gives x = 17.5. The frame's own origin is added, so the wide image sits at y = 10 + (100 −
    // 25) / 2 = 47.5. An empty frame gives an empty rectangle.
    const Case cases[] = {
        {"16:9 fills an 80 × 45 frame", {320, 180}, {0, 0, 80, 45}, {0, 0, 80, 45}},
        {"16:9 in 112 × 63", {1920, 1080}, {0, 0, 112, 63}, {0, 0, 112, 63}},
        {"square in a 16:9 frame", {200, 200}, {0, 0, 80, 45}, {17.5, 0, 45, 45}},
        {"9:16 portrait in 112 × 63", {90, 160}, {0, 0, 112, 63}, {38.28125, 0, 35.4375, 63}},
        {"wide image in a square frame", {400, 100}, {10, 10, 100, 100}, {10, 47.5, 100, 25}},
        {"small image grows to fit", {16, 9}, {0, 0, 160, 90}, {0, 0, 160, 90}},
        {"no size: the 16:9 placeholder", {0, 0}, {0, 0, 100, 100}, {0, 21.875, 100, 56.25}},
        {"empty frame", {320, 180}, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        const QRectF r = imageRect(c.image, c.bounds);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9) << c.name;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9) << c.name;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.name;
    }
}

TEST(ThumbnailGeometry, PlaceholderIsSixteenByNine) {
    // A square frame is limited by its width, leaving (80 − 45) / 2 = 17.5 above. The wide one is
    // limited by its height, leaving 40 on either side.
    EXPECT_EQ(placeholderRect({0, 0, 80, 80}), QRectF(0, 17.5, 80, 45));
    EXPECT_EQ(placeholderRect({0, 0, 160, 45}), QRectF(40, 0, 80, 45));
}

}  // namespace
}  // namespace dorvik
