#pragma once
// Every fixed text of the colour workspace and the pure rules behind the ones that vary: the display names of
// input transforms and detected log formats, the detected-format line, the eight sliders and their value
// texts, the LUT intensity percentage, the log-format banner's suggestion, the batch bar's wording and the
// transport's times. Numbers are formatted without a locale.
#include "model/ColorAdjustment.h"
#include "model/ColorInputTransform.h"
#include "model/DetectedLogFormat.h"

#include <array>
#include <optional>
#include <string>

namespace dorvik {
struct VideoItem;
}

namespace dorvik::color_texts {

// "Sony S-Log3 / S-Gamut3.Cine → Rec.709" …; the arrow is U+2192.
std::string displayName(ColorInputTransform transform);
// "Sony S-Log3" … "Rec.709", "Unknown".
std::string displayName(DetectedLogFormat format);

// All six transforms in declaration order (the picker's items).
inline constexpr std::array<ColorInputTransform, 6> kTransforms{
    ColorInputTransform::none,
    ColorInputTransform::sonySLog3SGamut3CineToRec709,
    ColorInputTransform::sonySLog2ToRec709,
    ColorInputTransform::panasonicVLogVGamutToRec709,
    ColorInputTransform::canonCLog2ToRec709,
    ColorInputTransform::canonCLog3ToRec709,
};

// "Format: not yet detected", or "Detected: <name> (<percent>%)", the percentage rounded half away from zero
// (0 without a confidence).
std::string detectedFormatText(std::optional<DetectedLogFormat> format, std::optional<double> confidence);

// The eight sliders, in display order.
enum class SliderField { exposure, contrast, saturation, temperature, tint, shadows, midtones, highlights };

struct SliderRow {
    SliderField field;
    const char* label;
    double minimum;
    double maximum;
    double step;
    const char* format;  // printf-style; "%%" in it means the value is shown times 100
    bool tone;           // an optional tone value (absent reads as 0)
};

inline constexpr std::array<SliderRow, 8> kSliders{{
    {SliderField::exposure, "Exposure", -2, 2, 0.05, "%.2f EV", false},
    {SliderField::contrast, "Contrast", -1, 1, 0.02, "%+.0f%%", false},
    {SliderField::saturation, "Saturation", -1, 1, 0.02, "%+.0f%%", false},
    {SliderField::temperature, "Temperature", -1, 1, 0.02, "%+.0f%%", false},
    {SliderField::tint, "Tint", -1, 1, 0.02, "%+.0f%%", false},
    {SliderField::shadows, "Shadows", -1, 1, 0.02, "%+.0f%%", true},
    {SliderField::midtones, "Midtones", -1, 1, 0.02, "%+.0f%%", true},
    {SliderField::highlights, "Highlights", -1, 1, 0.02, "%+.0f%%", true},
}};
// The rows after which the panel draws its divider (the five sliders, then the three tone values).
inline constexpr int kSlidersBeforeDivider = 5;

const SliderRow& sliderRow(SliderField field);
// The field's value in the grade; an absent tone value reads 0.
double sliderValue(const ColorAdjustment& grade, SliderField field);
// Writes the field (a tone value becomes present, even at 0).
void setSliderValue(ColorAdjustment& grade, SliderField field, double value);
// The value as the row shows it: "0.35 EV", "+20%", "-50%", "+0%".
std::string sliderValueText(const SliderRow& row, double value);
// How many positions the slider has: 81 for exposure, 101 for the others.
int sliderPositions(const SliderRow& row);
// "Reset Exposure".
std::string resetHelp(const SliderRow& row);
// The reset button's opacity: 0.3 at exactly 0, else 0.8.
double resetOpacity(double value);

// The LUT intensity as a whole percentage, truncated toward zero ("55%" for 0.555); a value that is not
// finite reads "0%", and the text is kept within 0% to 100%.
std::string intensityText(double intensity);
// The menu item of a LUT id the library list does not hold: "(missing) " + the first 8 characters + "…".
std::string missingLUTItem(const std::string& lutId);

// The log-format banner's content for a clip as stored, or nothing.
struct LogSuggestion {
    std::string headline;  // "This footage appears to be Sony S-Log3."
    std::string detail;    // "Apply Sony S-Log3 / S-Gamut3.Cine → Rec.709 to normalize."
    ColorInputTransform transform;
    friend bool operator==(const LogSuggestion&, const LogSuggestion&) = default;
};
std::optional<LogSuggestion> logSuggestion(const VideoItem& clip);

// "3 clips selected" and "Apply current to 3".
std::string batchCountText(std::size_t count);
std::string batchButtonText(std::size_t count);

// "m:ss.hh", minutes not folded into hours; "0:00.00" for a negative or non-finite time.
std::string formatTime(double seconds);

inline constexpr const char* kEmptyState = "Pick a clip from the sidebar to begin color-correcting.";
inline constexpr const char* kEnableToggle = "Enable color correction";
inline constexpr const char* kReset = "Reset";
inline constexpr const char* kRedetect = "Re-detect";
inline constexpr const char* kRedetectHelp = "Re-read this clip's metadata and update the detected log format.";
inline constexpr const char* kPresetsTitle = "Presets";
inline constexpr const char* kPreviewToggle = "Show color correction during playback";
inline constexpr const char* kInputTransformTitle = "Input Transform";
inline constexpr const char* kLUTTitle = "LUT";
inline constexpr const char* kImportLUT = "Import LUT…";
inline constexpr const char* kImportLUTMessage = "Choose a .cube LUT to import.";
inline constexpr const char* kIntensity = "Intensity";
inline constexpr const char* kLUTImportFailedPrefix = "LUT import failed: ";
inline constexpr const char* kMissingLUTWarning = "LUT not found in this library. The export will skip the LUT.";
inline constexpr const char* kClear = "Clear";
inline constexpr const char* kClearHelp = "Remove the missing LUT reference from this clip.";
inline constexpr const char* kLUTHint = "If your LUT is designed for log footage, set Input Transform to None.";
inline constexpr const char* kNone = "None";
inline constexpr const char* kBuiltInSection = "Built-in";
inline constexpr const char* kMyPresetsSection = "My Presets";
inline constexpr const char* kSaveCurrent = "Save current…";
inline constexpr const char* kSavePresetTitle = "Save Color Preset";
inline constexpr const char* kSavePresetMessage = "Choose a name for this preset.";
inline constexpr const char* kSave = "Save";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kDefaultPresetName = "Color preset";
inline constexpr const char* kApply = "Apply";
inline constexpr const char* kDismiss = "Dismiss";
inline constexpr const char* kPlayPauseHelp = "Play / Pause";

}  // namespace dorvik::color_texts
