/*
 * Checks the texts the inspector shows for a clip: duration, media summary, colour grade, rotation
 * and source. Each is a function of the values passed in, so the tests are tables of input and
 * exact output. The media summary ends with the same duration text that is tested by itself first.
 * Missing values are left out of a summary, whereas an unusable duration still shows as a dash.
 */
#include "review_ui/InspectorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;
using namespace dorvik::inspector_text;

// Seconds are cut, not rounded: rounding would turn 3599.99 into 1:00:00 where 59:59 is expected.
// 3725 is 3600 + 2 × 60 + 5, so 1:02:05, with minutes padded once there are hours. Zero, negative,
// NaN and infinite lengths give the dash, but 0.4 is a real length and gives 0:00.
TEST(InspectorText, Durations) {
    struct Case {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "—"},          {-3, "—"},         {std::nan(""), "—"}, {std::numeric_limits<double>::infinity(), "—"},
        {0.4, "0:00"},     {59.9, "0:59"},    {65.4, "1:05"},      {3599.99, "59:59"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(duration(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

// The parts keep a fixed order of codec, size, frame rate and duration, and a missing part takes
// its separator with it. The size needs both width and height. A codec of nothing but spaces
// counts as missing. The rate is rounded to two decimals, so 23.976 reads 23.98.
TEST(InspectorText, MediaSummaryJoinsWhatIsKnown) {
    // Fills just the fields named in its parameters and leaves the rest of the VideoItem at its
    // defaults.
    auto clip = [](std::optional<std::string> codec, std::optional<int64_t> w, std::optional<int64_t> h,
                   std::optional<double> fps, double seconds) {
        VideoItem c;
        c.codec = std::move(codec);
        c.width = w;
        c.height = h;
        c.fps = fps;
        c.durationSeconds = seconds;
        return c;
    };
    struct Case {
        VideoItem clip;
        const char* expected;
    } cases[] = {
        {clip(std::nullopt, 1920, 1080, 25, 65.4), "1920×1080 · 25.00fps · 1:05"},
        // The codec by its name, not its stored four-character code.
        {clip("avc1", 3840, 2160, 23.976, 3725), "H.264 · 3840×2160 · 23.98fps · 1:02:05"},
        {clip("hvc1", 1920, std::nullopt, std::nullopt, 10), "HEVC · 0:10"},  // no height: no size
        {clip("    ", std::nullopt, std::nullopt, std::nullopt, 10), "0:10"},
        {clip(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 12), "0:12"},
        {clip(std::nullopt, std::nullopt, std::nullopt, 29.97, 0), "29.97fps · —"},
    };
    for (const Case& c : cases) EXPECT_EQ(mediaSummary(c.clip), QString::fromUtf8(c.expected));
}

TEST(InspectorText, ColorSummary) {
    // Starts from an enabled default grade and applies one change, so each row shows just what
    // differs from neutral. The "disabled" row switches the flag off again to show that it
    // outranks a LUT that is still set.
    auto grade = [](auto change) {
        ColorAdjustment g;
        g.enabled = true;
        change(g);
        return std::optional<ColorAdjustment>(g);
    };
    // The text in brackets lists what takes effect, in the order transform, LUT, sliders, joined
    // by plus signs. Shadows, midtones, highlights and a LUT intensity without a LUT do not count
    // as a change. NaN compares unequal to every number, so a slider holding it counts as moved.
    struct Case {
        const char* name;
        std::optional<ColorAdjustment> grade;
        const char* expected;
    } cases[] = {
        {"no grade", std::nullopt, "Off"},
        {"disabled", grade([](ColorAdjustment& g) { g.enabled = false, g.lutId = "look"; }), "Off"},
        {"neutral, whatever the tone curve and intensity hold",
         grade([](ColorAdjustment& g) { g.lutIntensity = 0.3, g.shadows = 0.2, g.midtones = -1, g.highlights = 4; }),
         "On (neutral)"},
        {"only a LUT", grade([](ColorAdjustment& g) { g.lutId = "look"; }), "On (LUT)"},
        {"transform, LUT and exposure",
         grade([](ColorAdjustment& g) {
             g.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709, g.lutId = "look", g.exposure = 0.5;
         }),
         "On (Sony S-Log3 / S-Gamut3.Cine → Rec.709 + LUT + sliders)"},
        {"tint alone", grade([](ColorAdjustment& g) { g.tint = -2; }), "On (sliders)"},
        {"a NaN slider counts as moved", grade([](ColorAdjustment& g) { g.saturation = std::nan(""); }),
         "On (sliders)"},
        {"transform alone", grade([](ColorAdjustment& g) { g.inputTransform = ColorInputTransform::canonCLog2ToRec709; }),
         "On (Canon C-Log2 → Rec.709)"},
    };
    for (const Case& c : cases) EXPECT_EQ(colorSummary(c.grade), QString::fromUtf8(c.expected)) << c.name;
}

// The label for none is empty, not a word such as "Off", so a caller has to leave the part out
// itself.
TEST(InspectorText, InputTransformLabels) {
    struct Case {
        ColorInputTransform transform;
        const char* label;
    } cases[] = {
        {ColorInputTransform::none, ""},
        {ColorInputTransform::sonySLog3SGamut3CineToRec709, "Sony S-Log3 / S-Gamut3.Cine → Rec.709"},
        {ColorInputTransform::sonySLog2ToRec709, "Sony S-Log2 → Rec.709"},
        {ColorInputTransform::panasonicVLogVGamutToRec709, "Panasonic V-Log → Rec.709"},
        {ColorInputTransform::canonCLog2ToRec709, "Canon C-Log2 → Rec.709"},
        {ColorInputTransform::canonCLog3ToRec709, "Canon C-Log3 → Rec.709"},
    };
    for (const Case& c : cases) EXPECT_EQ(inputTransformLabel(c.transform), QString::fromUtf8(c.label));
}

// No override and an override of 0 are different states, shown as "Auto" and "0°". A value outside
// the four steps, such as 45, is still labelled as it stands, and the next press drops the
// override, which brings it back into the cycle.
TEST(InspectorText, RotationOverrideCycleAndLabels) {
    struct Case {
        std::optional<int64_t> current;
        const char* label;
        std::optional<int64_t> next;
    } cases[] = {
        {std::nullopt, "Auto", 0}, {0, "0°", 90},   {90, "90°", 180},
        {180, "180°", 270},        {270, "270°", std::nullopt}, {45, "45°", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rotationLabel(c.current), QString::fromUtf8(c.label));
        EXPECT_EQ(nextRotation(c.current), c.next) << c.label;
    }
    // Five presses from no override come back to none.
    std::optional<int64_t> r;
    std::vector<std::optional<int64_t>> seen;
    // The assignment inside the call feeds each result into the next step, so the list records the
    // whole walk.
    for (int i = 0; i < 5; ++i) seen.push_back(r = nextRotation(r));
    EXPECT_EQ(seen, (std::vector<std::optional<int64_t>>{0, 90, 180, 270, std::nullopt}));
}

// The two import modes each have their own badge text.
TEST(InspectorText, SourceBadge) {
    EXPECT_EQ(sourceBadge(SourceImportMode::copied), "Copied");
    EXPECT_EQ(sourceBadge(SourceImportMode::inPlace), "In place");
}
