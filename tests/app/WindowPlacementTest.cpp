/*
 * Checks where the window opens, given a saved frame, the screens present and a minimum size, and
 * that a saved frame outlives the session. The first test runs resolve over a table of saved
 * frames and screen layouts; the second takes save and load through a preferences file. A missing
 * value and an unreadable one both load as no placement, the same input that makes resolve fall
 * back to the default.
 */
#include "app/WindowPlacement.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;

namespace {
const QSize kMinimum(1100, 720);
const QRect kLaptop(0, 0, 1920, 1080);
const QRect kRightMonitor(1920, 0, 2560, 1440);
}  // namespace

TEST(WindowPlacement, TheSavedPlaceWhileItIsOnAScreenElseTheDefault) {
    // The minimum size centred on the laptop screen: (1920 - 1100) / 2 = 410 and (1080 - 720) / 2
    // = 180.
    const QRect centred(410, 180, 1100, 720);
    struct Case {
        const char* name;
        std::optional<WindowPlacement> saved;
        std::vector<QRect> screens;
        // The visible part decides: at (1700, 900) the laptop still shows 220 by 180 of the frame
        // and it is kept, at (1850, 1040) only 70 by 40 and the default is used.
        WindowPlacement expected;
    } cases[] = {
        {"first start", std::nullopt, {kLaptop}, {centred, false}},
        {"kept", WindowPlacement{{100, 50, 1300, 800}, false}, {kLaptop}, {{100, 50, 1300, 800}, false}},
        {"kept maximised", WindowPlacement{{100, 50, 1300, 800}, true}, {kLaptop}, {{100, 50, 1300, 800}, true}},
        {"on the second monitor", WindowPlacement{{2000, 100, 1400, 900}, true}, {kLaptop, kRightMonitor},
         {{2000, 100, 1400, 900}, true}},
        {"the second monitor is gone", WindowPlacement{{2000, 100, 1400, 900}, true}, {kLaptop}, {centred, false}},
        {"hanging over the edge, still grabbable", WindowPlacement{{1700, 900, 1200, 800}, false}, {kLaptop},
         {{1700, 900, 1200, 800}, false}},
        {"only a sliver left on screen", WindowPlacement{{1850, 1040, 1200, 800}, false}, {kLaptop}, {centred, false}},
        {"far off every screen", WindowPlacement{{-5000, -5000, 1200, 800}, false}, {kLaptop, kRightMonitor},
         {centred, false}},
        {"smaller than the window may be", WindowPlacement{{100, 50, 600, 400}, false}, {kLaptop},
         {{100, 50, 1100, 720}, false}},
        {"a screen smaller than the window", std::nullopt, {QRect(0, 0, 1024, 600)}, {{0, 0, 1100, 720}, false}},
    };
    // The first screen carries the default, so a case needs at least one. On the 1024 wide screen
    // plain centring would give x = (1024 - 1100) / 2 = -38; the expected frame starts at 0.
    for (const Case& c : cases)
        EXPECT_EQ(window_placement::resolve(c.saved, c.screens, c.screens.front(), kMinimum), c.expected) << c.name;
}

TEST(WindowPlacement, SavedAndReadBackAcrossStarts) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "prefs.ini").string());
    {
        Settings settings(file);
        EXPECT_EQ(window_placement::load(settings), std::nullopt);
        window_placement::save(settings, {{30, 40, 1280, 800}, true});
        settings.sync();
    }
    // A second object on the same file plays the next start; the first was synced and then
    // destroyed with its scope.
    Settings again(file);
    EXPECT_EQ(window_placement::load(again), (WindowPlacement{{30, 40, 1280, 800}, true}));
    again.setValue(window_placement::kFrameKey, QStringLiteral("not a rectangle"));
    EXPECT_EQ(window_placement::load(again), std::nullopt);
}
