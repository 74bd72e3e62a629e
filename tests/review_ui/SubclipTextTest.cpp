/*
 * Checks how subclip times, ranges and titles are turned into text. A title is the label if there
 * is one, otherwise a name made from the creation index.
 */
#include "review_ui/SubclipText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;

TEST(SubclipText, TimesAreCutToHundredthsWithUnwrappedMinutes) {
    // Negative, infinite and NaN input all give "00:00" without hundredths, which sets them apart
    // from a real zero, "00:00.00".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00.00"},
        {0.29, "00:00.28"},  // 0.29 × 100 is 28.999…: cut, not rounded
        {1.999, "00:01.99"},
        {61.5, "01:01.50"},
        {3725.25, "62:05.25"},
        {-0.01, "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
        {std::nan(""), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(subclip_text::time(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(subclip_text::range(1, 2.5), "00:01.00 \u2192 00:02.50");
}

TEST(SubclipText, UnlabelledSubclipsAreNamedByCreationIndex) {
    Subclip subclip;
    subclip.creationIndex = 7;
    EXPECT_EQ(subclip_text::title(subclip), "Subclip 7");
    EXPECT_FALSE(subclip_text::hasLabel(subclip));
    subclip.label = "Wide shot";
    EXPECT_EQ(subclip_text::title(subclip), "Wide shot");
}
