/*
 * Checks the pure functions behind the player controls: time texts, the play button's symbol and
 * tool tip, the overlay's look and the picture's place in its area. None of them needs a player or
 * a widget, so plain values go in and exact results come out.
 */
#include "review_ui/PlayerControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;
namespace pc = dorvik::player_controls;

// Fractions are cut, so 59.9 stays at 59 seconds. Hours do not wrap at a day: 360000 / 3600 gives
// 100. Negative, NaN and infinite times read as zero.
TEST(PlayerControls, FormatsTimeTruncatedWithUnwrappedHours) {
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {59.9, "00:00:59"},
        {3725, "01:02:05"},
        {-3, "00:00:00"},
        {std::nan(""), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "00:00:00"},
        {360000, "100:00:00"},
        {0, "00:00:00"},
        {86399.999, "23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::formatTime(c.seconds), QString::fromLatin1(c.shown)) << c.seconds;
    EXPECT_EQ(pc::readout(59.9, 3725), QStringLiteral("00:00:59  /  01:02:05"));
}

TEST(PlayerControls, PlayPauseFollowsPlaying) {
    EXPECT_EQ(pc::playPauseSymbol(true), QStringLiteral("pause.fill"));
    EXPECT_EQ(pc::playPauseSymbol(false), QStringLiteral("play.fill"));
    EXPECT_EQ(pc::playPauseToolTip(true), QStringLiteral("Pause (Space)"));
    EXPECT_EQ(pc::playPauseToolTip(false), QStringLiteral("Play (Space)"));
}

// Opacity follows the shown share and scale runs from 0.92 to 1, so 0.5 gives 0.92 + 0.08 × 0.5 =
// 0.96. Shares outside 0 to 1, such as 1.3, are held at the nearer end.
TEST(PlayerControls, OverlayFadesAndShrinksWhenHidden) {
    const struct {
        double shown, opacity, scale;
    } cases[] = {{0, 0, 0.92}, {0.5, 0.5, 0.96}, {1, 1, 1}, {-0.2, 0, 0.92}, {1.3, 1, 1}};
    for (const auto& c : cases) {
        const pc::OverlayLook look = pc::overlayLook(c.shown);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity) << c.shown;
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << c.shown;
    }
}

// The smaller of the two scale factors wins. For 1920×1080 in 400×300 that is 400 / 1920, giving a
// height of 225 and bars of 37.5, placed at 37. In the 9:16 case the width 168.75 becomes 169, and
// (400 − 169) / 2 = 115.5 is placed at 115. An empty picture or area gives a default QRect.
TEST(PlayerControls, LetterboxKeepsAspectCentredWithBars) {
    const struct {
        const char* name;
        QSize picture, area;
        QRect expected;
    } cases[] = {
        {"16:9 in 4:3, bars top and bottom", {1920, 1080}, {400, 300}, {0, 37, 400, 225}},
        {"9:16 in 4:3, bars at the sides", {1080, 1920}, {400, 300}, {115, 0, 169, 300}},
        {"same aspect fills", {1280, 720}, {640, 360}, {0, 0, 640, 360}},
        {"small picture grows to fit", {160, 90}, {320, 240}, {0, 30, 320, 180}},
        {"exact size lands pixel for pixel", {640, 360}, {640, 360}, {0, 0, 640, 360}},
        {"odd bar split", {100, 100}, {301, 100}, {100, 0, 100, 100}},
        {"no picture", {0, 0}, {400, 300}, {}},
        {"no area", {1920, 1080}, {0, 300}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::letterboxRect(c.picture, c.area), c.expected) << c.name;
}
