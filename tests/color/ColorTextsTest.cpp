#include "color/ui/ColorTexts.h"

#include "model/VideoItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace dorvik {
namespace {

using namespace color_texts;

TEST(ColorTexts, TransformNamesCarryTheRightwardsArrow) {
    const std::vector<std::pair<ColorInputTransform, std::string>> table = {
        {ColorInputTransform::none, "None"},
        {ColorInputTransform::sonySLog3SGamut3CineToRec709, "Sony S-Log3 / S-Gamut3.Cine \xE2\x86\x92 Rec.709"},
        {ColorInputTransform::sonySLog2ToRec709, "Sony S-Log2 \xE2\x86\x92 Rec.709"},
        {ColorInputTransform::panasonicVLogVGamutToRec709, "Panasonic V-Log \xE2\x86\x92 Rec.709"},
        {ColorInputTransform::canonCLog2ToRec709, "Canon C-Log2 \xE2\x86\x92 Rec.709"},
        {ColorInputTransform::canonCLog3ToRec709, "Canon C-Log3 \xE2\x86\x92 Rec.709"},
    };
    ASSERT_EQ(kTransforms.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(kTransforms[i], table[i].first) << "declaration order";
        EXPECT_EQ(displayName(table[i].first), table[i].second);
    }
}

TEST(ColorTexts, DetectedFormatLine) {
    struct Case {
        std::optional<DetectedLogFormat> format;
        std::optional<double> confidence;
        const char* text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0.9, "Format: not yet detected"},
        {DetectedLogFormat::sonySLog3, 0.95, "Detected: Sony S-Log3 (95%)"},
        {DetectedLogFormat::sonySLog2, 0.625, "Detected: Sony S-Log2 (63%)"},
        {DetectedLogFormat::panasonicVLog, std::nullopt, "Detected: Panasonic V-Log (0%)"},
        {DetectedLogFormat::canonCLog2, 0.5, "Detected: Canon C-Log2 (50%)"},
        {DetectedLogFormat::canonCLog3, 1.0, "Detected: Canon C-Log3 (100%)"},
        {DetectedLogFormat::rec709Standard, 0.9, "Detected: Rec.709 (90%)"},
        {DetectedLogFormat::unknown, 0.0, "Detected: Unknown (0%)"},
        {DetectedLogFormat::unknown, std::numeric_limits<double>::quiet_NaN(), "Detected: Unknown (0%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(detectedFormatText(c.format, c.confidence), c.text);
}

TEST(ColorTexts, SliderRowsValueTextsAndResetLooks) {
    const std::vector<std::tuple<SliderField, double, const char*>> texts = {
        {SliderField::exposure, 0.35, "0.35 EV"},   {SliderField::exposure, -1.5, "-1.50 EV"},
        {SliderField::exposure, 3, "3.00 EV"},      {SliderField::contrast, 0.2, "+20%"},
        {SliderField::saturation, -0.5, "-50%"},    {SliderField::tint, 0, "+0%"},
        {SliderField::highlights, 0.02, "+2%"},
    };
    for (const auto& [field, value, text] : texts) EXPECT_EQ(sliderValueText(sliderRow(field), value), text);

    EXPECT_EQ(sliderPositions(sliderRow(SliderField::exposure)), 81);
    for (const auto& row : kSliders) {
        if (row.field != SliderField::exposure) { EXPECT_EQ(sliderPositions(row), 101) << row.label; }
        EXPECT_EQ(&sliderRow(row.field), &row);
    }
    EXPECT_EQ(resetHelp(sliderRow(SliderField::midtones)), "Reset Midtones");
    EXPECT_EQ(resetOpacity(0), 0.3);
    EXPECT_EQ(resetOpacity(-0.02), 0.8);

    ColorAdjustment g;
    EXPECT_EQ(sliderValue(g, SliderField::shadows), 0) << "an absent tone value reads 0";
    setSliderValue(g, SliderField::shadows, 0);
    EXPECT_EQ(g.shadows, 0.0) << "written, it is present even at 0";
    setSliderValue(g, SliderField::temperature, 0.4);
    EXPECT_EQ(g.temperature, 0.4);
}

TEST(ColorTexts, IntensityPercentTruncatesAndMissingLUTItem) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0%"}, {1, "100%"}, {0.555, "55%"}, {0.999, "99%"}, {std::nan(""), "0%"}, {7, "100%"}, {-1, "0%"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(intensityText(value), text);
    EXPECT_EQ(missingLUTItem("0123456789abcdef"), "(missing) 01234567\xE2\x80\xA6");
    EXPECT_EQ(missingLUTItem("abc"), "(missing) abc\xE2\x80\xA6");
    EXPECT_EQ(missingLUTItem("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xyz"),
              "(missing) \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

TEST(ColorTexts, BannerShowsForLogFootageWithoutAnActiveGradeUntilDismissed) {
    struct Case {
        const char* name;
        std::optional<DetectedLogFormat> format;
        std::optional<ColorAdjustment> grade;
        std::optional<bool> dismissed;
        bool shows;
    };
    ColorAdjustment on;
    on.enabled = true;
    ColorAdjustment off;
    off.exposure = 1;
    const std::vector<Case> cases = {
        {"log, no grade", DetectedLogFormat::sonySLog3, std::nullopt, std::nullopt, true},
        {"log, grade switched off", DetectedLogFormat::canonCLog3, off, false, true},
        {"log, grade on", DetectedLogFormat::sonySLog3, on, std::nullopt, false},
        {"dismissed", DetectedLogFormat::panasonicVLog, std::nullopt, true, false},
        {"Rec.709", DetectedLogFormat::rec709Standard, std::nullopt, std::nullopt, false},
        {"unknown", DetectedLogFormat::unknown, std::nullopt, std::nullopt, false},
        {"not detected", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        VideoItem clip;
        clip.detectedLogFormat = c.format;
        clip.colorAdjustment = c.grade;
        clip.logSuggestionDismissed = c.dismissed;
        EXPECT_EQ(logSuggestion(clip).has_value(), c.shows) << c.name;
    }
    const std::vector<std::tuple<DetectedLogFormat, ColorInputTransform, const char*, const char*>> texts = {
        {DetectedLogFormat::sonySLog3, ColorInputTransform::sonySLog3SGamut3CineToRec709,
         "This footage appears to be Sony S-Log3.", "Apply Sony S-Log3 / S-Gamut3.Cine \xE2\x86\x92 Rec.709 to normalize."},
        {DetectedLogFormat::sonySLog2, ColorInputTransform::sonySLog2ToRec709, "This footage appears to be Sony S-Log2.",
         "Apply Sony S-Log2 \xE2\x86\x92 Rec.709 to normalize."},
        {DetectedLogFormat::panasonicVLog, ColorInputTransform::panasonicVLogVGamutToRec709,
         "This footage appears to be Panasonic V-Log.", "Apply Panasonic V-Log \xE2\x86\x92 Rec.709 to normalize."},
        {DetectedLogFormat::canonCLog2, ColorInputTransform::canonCLog2ToRec709,
         "This footage appears to be Canon C-Log2.", "Apply Canon C-Log2 \xE2\x86\x92 Rec.709 to normalize."},
        {DetectedLogFormat::canonCLog3, ColorInputTransform::canonCLog3ToRec709,
         "This footage appears to be Canon C-Log3.", "Apply Canon C-Log3 \xE2\x86\x92 Rec.709 to normalize."},
    };
    for (const auto& [format, transform, headline, detail] : texts) {
        VideoItem clip;
        clip.detectedLogFormat = format;
        const auto s = logSuggestion(clip);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->headline, headline);
        EXPECT_EQ(s->detail, detail);
        EXPECT_EQ(s->transform, transform);
    }
}

TEST(ColorTexts, BatchBarAndTransportTimes) {
    EXPECT_EQ(batchCountText(3), "3 clips selected");
    EXPECT_EQ(batchButtonText(3), "Apply current to 3");
    const std::vector<std::pair<double, const char*>> times = {
        {0, "0:00.00"}, {0.001, "0:00.00"}, {-1, "0:00.00"}, {std::nan(""), "0:00.00"},
        {65.25, "1:05.25"}, {3725.5, "62:05.50"}};
    for (const auto& [t, text] : times) EXPECT_EQ(formatTime(t), text);
}

// Fixed texts reach the user as plain text: no markdown quoting survives into them.
TEST(ColorTexts, FixedTextsCarryNoMarkup) {
    const char* const texts[] = {kEmptyState, kEnableToggle, kReset, kRedetect, kRedetectHelp, kPresetsTitle,
                                 kPreviewToggle, kInputTransformTitle, kLUTTitle, kImportLUT, kImportLUTMessage,
                                 kIntensity, kLUTImportFailedPrefix, kMissingLUTWarning, kClear, kClearHelp,
                                 kLUTHint, kNone, kBuiltInSection, kMyPresetsSection, kSaveCurrent,
                                 kSavePresetTitle, kSavePresetMessage, kSave, kCancel, kDefaultPresetName, kApply,
                                 kDismiss, kPlayPauseHelp};
    for (const char* text : texts) EXPECT_EQ(std::string_view(text).find('`'), std::string_view::npos) << text;
}

}  // namespace
}  // namespace dorvik
