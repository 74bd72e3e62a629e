/*
 * Checks style values that depend on the contrast setting, a stored text size or a speaker token.
 * The text size test writes to the shared settings and removes its key again.
 */
#include "app/Styling.h"
#include "app/TextSizePreset.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

using namespace dorvik;

TEST(Styling, ControlBorderOpacityUnderContrast) {
    EXPECT_DOUBLE_EQ(style::controlBorderOpacity(0.3, false), 0.3);
    // Higher contrast adds 0.4 and stops at 0.9: 0.3 becomes 0.7, while 0.6 would reach 1.0 and is
    // held at 0.9.
    EXPECT_NEAR(style::controlBorderOpacity(0.3, true), 0.7, 1e-12);
    EXPECT_NEAR(style::controlBorderOpacity(0.12, true), 0.52, 1e-12);
    EXPECT_DOUBLE_EQ(style::controlBorderOpacity(0.6, true), 0.9);
    EXPECT_DOUBLE_EQ(style::controlBorderOpacity(0.9, true), 0.9);
    EXPECT_EQ(style::secondaryLevel(true), style::TextLevel::primary);
    EXPECT_EQ(style::tertiaryLevel(true), style::TextLevel::secondary);
    EXPECT_EQ(style::appAccentColor().name(), "#22d3ee");
}

TEST(Styling, TextSizePreferenceDefaultsAndStores) {
    Settings settings;
    // Removed first so that the default is really tested, and again at the end so that later tests
    // don't inherit "large".
    settings.remove(text_size::kPreferenceKey);
    EXPECT_EQ(text_size::storedRaw(settings), "default");
    EXPECT_DOUBLE_EQ(style::scaledPointSize(12, text_size::scaleForRaw(text_size::storedRaw(settings))), 12 * 1.12);
    text_size::store(settings, TextSizePreset::large);
    EXPECT_EQ(Settings().value(text_size::kPreferenceKey).toString(), "large");
    settings.remove(text_size::kPreferenceKey);
}

namespace dorvik {
namespace {

TEST(Styling, SpeakerColoursFollowTheirTokens) {
    EXPECT_EQ(style::speakerColor(std::string("speaker.cyan")), QColor::fromRgbF(0.0f, 0.55f, 0.66f));
    EXPECT_EQ(style::speakerTextColor(std::string("speaker.indigo")), QColor::fromRgbF(0.5f, 0.66f, 1.0f));
    // Tokens match by exact case, so "Speaker.Cyan" gets the same grey as no token at all.
    for (const std::optional<std::string>& other : {std::optional<std::string>(), std::optional<std::string>("Speaker.Cyan")}) {
        EXPECT_EQ(style::speakerColor(other), QColor::fromRgbF(0.55f, 0.55f, 0.55f));
        EXPECT_EQ(style::speakerTextColor(other), QColor::fromRgbF(0.92f, 0.92f, 0.92f));
    }
}

}  // namespace
}  // namespace dorvik
