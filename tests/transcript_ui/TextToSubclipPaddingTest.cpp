/*
 * Checks the seconds added before and after a text selection when it becomes a time range. The
 * first test goes through a Settings object on a temporary file, writing raw values and reading
 * them back as lead and tail. The second needs no settings: it passes selection, lead, tail and
 * clip duration straight to the static range function.
 */
#include "transcript_ui/TextToSubclipPadding.h"

#include "platform/Settings.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace dorvik {
namespace {

constexpr double kTolerance = 1e-9;
// NaN compares false with every number, so a plain "below zero" check would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextToSubclipPadding, StoredValuesOfZeroOrLessReadAsTheDefaults) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    TextToSubclipPadding padding(&settings);
    EXPECT_DOUBLE_EQ(padding.lead(), 0.20) << "absent";
    EXPECT_DOUBLE_EQ(padding.tail(), 0.35) << "absent";

    struct Case {
        const char* name;
        QVariant stored;
        double lead;
    };
    const std::vector<Case> cases = {
        {"a positive value", 0.5, 0.5},
        {"a small positive value", 0.01, 0.01},
        {"zero", 0.0, 0.20},
        {"negative", -1.0, 0.20},
        {"text", QStringLiteral("soon"), 0.20},
        {"numeric text", QStringLiteral("0.4"), 0.4},
    };
    for (const Case& c : cases) {
        settings.setValue(TextToSubclipPadding::kLeadKey, c.stored);
        EXPECT_DOUBLE_EQ(padding.lead(), c.lead) << c.name;
    }

    // The fields write 0 or more as given, anything else as 0 (which then reads as the default).
    struct Entry {
        double entered;
        double stored;
        double reads;
    };
    // The raw value is checked apart from the reading because tail() would give 0.35 for a stored
    // -1 as well; only the raw 0 shows that the setter clamped it.
    for (const Entry& e : std::vector<Entry>{{0.3, 0.3, 0.3}, {0.0, 0.0, 0.35}, {-1.0, 0.0, 0.35}, {kNaN, 0.0, 0.35}}) {
        padding.setTail(e.entered);
        EXPECT_DOUBLE_EQ(settings.value(TextToSubclipPadding::kTailKey).toDouble(), e.stored) << e.entered;
        EXPECT_DOUBLE_EQ(padding.tail(), e.reads) << e.entered;
    }

    // Without settings: the defaults, and writes go nowhere.
    TextToSubclipPadding unset;
    // 2.0 differs from the default, so a value kept in the object would show.
    unset.setLead(2.0);
    EXPECT_DOUBLE_EQ(unset.lead(), 0.20);
}

TEST(TextToSubclipPadding, ThePaddedRangeStaysInsideTheClip) {
    struct Case {
        const char* name;
        TimeRange selection;
        double lead, tail, duration;
        std::optional<std::pair<double, double>> expected;
    };
    // In the 0.05 s clip, 0 - 0.01 clamps to 0 and 0 + 1.0 clamps to 0.05, and a length of exactly
    // 0.05 is still too short. Past the end, 13.35 clamps to 10, which lies before the start of
    // 11.8.
    const std::vector<Case> cases = {
        {"defaults in a 60 s clip", {1.0, 2.0}, 0.20, 0.35, 60, std::pair{0.80, 2.35}},
        {"a selection from 0.10 s starts at 0", {0.10, 1.0}, 0.20, 0.35, 60, std::pair{0.0, 1.35}},
        {"a selection ending at 9.90 s of 10 s ends at 10", {5.0, 9.90}, 0.20, 0.35, 10, std::pair{4.80, 10.0}},
        {"both edges at once", {0.0, 10.0}, 0.20, 0.35, 10, std::pair{0.0, 10.0}},
        {"a clip of 0.04 s gives nothing", {0.0, 0.04}, 0.20, 0.35, 0.04, std::nullopt},
        {"a clip of unknown (0) duration gives nothing", {1.0, 2.0}, 0.20, 0.35, 0, std::nullopt},
        {"exactly 0.05 s after clamping gives nothing", {0.0, 0.0}, 0.01, 1.0, 0.05, std::nullopt},
        {"a selection past the end gives nothing", {12.0, 13.0}, 0.20, 0.35, 10, std::nullopt},
        {"a start that is not a number starts at 0", {kNaN, 1.0}, 0.20, 0.35, 60, std::pair{0.0, 1.35}},
    };
    for (const Case& c : cases) {
        const auto got = TextToSubclipPadding::paddedRange(c.selection, c.lead, c.tail, c.duration);
        // A mismatch ends the test here, so the lines below never dereference an empty
        // expectation.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_NEAR(got->first, c.expected->first, kTolerance) << c.name;
        EXPECT_NEAR(got->second, c.expected->second, kTolerance) << c.name;
    }
}

}  // namespace
}  // namespace dorvik
