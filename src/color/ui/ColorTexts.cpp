/*
 * Builds the colour workspace's varying display strings from grades, detected formats, counts and
 * times, and maps slider fields to the members of a grade. The functions keep no state between
 * calls. A slider field picks its row in the constant table, and the row then decides the value
 * text and the number of positions. Values are read and written through two lookups, one for plain
 * numbers and one for optional tone values, which share out the eight fields between them.
 */
#include "color/ui/ColorTexts.h"

#include "model/VideoItem.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace dorvik::color_texts {

std::string displayName(ColorInputTransform transform) {
    switch (transform) {
        case ColorInputTransform::none: return "None";
        case ColorInputTransform::sonySLog3SGamut3CineToRec709: return "Sony S-Log3 / S-Gamut3.Cine \u2192 Rec.709";
        case ColorInputTransform::sonySLog2ToRec709: return "Sony S-Log2 \u2192 Rec.709";
        case ColorInputTransform::panasonicVLogVGamutToRec709: return "Panasonic V-Log \u2192 Rec.709";
        case ColorInputTransform::canonCLog2ToRec709: return "Canon C-Log2 \u2192 Rec.709";
        case ColorInputTransform::canonCLog3ToRec709: return "Canon C-Log3 \u2192 Rec.709";
    }
    return "None";
}

std::string displayName(DetectedLogFormat format) {
    switch (format) {
        case DetectedLogFormat::sonySLog3: return "Sony S-Log3";
        case DetectedLogFormat::sonySLog2: return "Sony S-Log2";
        case DetectedLogFormat::panasonicVLog: return "Panasonic V-Log";
        case DetectedLogFormat::canonCLog2: return "Canon C-Log2";
        case DetectedLogFormat::canonCLog3: return "Canon C-Log3";
        case DetectedLogFormat::rec709Standard: return "Rec.709";
        case DetectedLogFormat::unknown: return "Unknown";
    }
    return "Unknown";
}

// A confidence of 0.875 gives 87.5 and reads "88%". A missing, infinite or NaN confidence becomes
// 0 before the cast, as converting a non-finite double to an integer is undefined.
std::string detectedFormatText(std::optional<DetectedLogFormat> format, std::optional<double> confidence) {
    if (!format) return "Format: not yet detected";
    // std::round rounds halves away from zero.
    const double percent = confidence && std::isfinite(*confidence) ? std::round(*confidence * 100) : 0;
    return fmt::format("Detected: {} ({}%)", displayName(*format), static_cast<long long>(percent));
}

// The enum value is the index, so kSliders must keep its rows in the order of SliderField.
const SliderRow& sliderRow(SliderField field) { return kSliders[static_cast<std::size_t>(field)]; }

namespace {

double* plainField(ColorAdjustment& g, SliderField field) {
    switch (field) {
        case SliderField::exposure: return &g.exposure;
        case SliderField::contrast: return &g.contrast;
        case SliderField::saturation: return &g.saturation;
        case SliderField::temperature: return &g.temperature;
        case SliderField::tint: return &g.tint;
        default: return nullptr;
    }
}

// Covers exactly the fields for which plainField() returns null. Callers dereference this result
// unchecked, so a new slider field must be added to one of the two switches.
std::optional<double>* toneField(ColorAdjustment& g, SliderField field) {
    switch (field) {
        case SliderField::shadows: return &g.shadows;
        case SliderField::midtones: return &g.midtones;
        case SliderField::highlights: return &g.highlights;
        default: return nullptr;
    }
}

}  // namespace

double sliderValue(const ColorAdjustment& grade, SliderField field) {
    // The cast lets reading share the lookups with writing; nothing is modified here, and an
    // absent tone value stays absent.
    auto& g = const_cast<ColorAdjustment&>(grade);
    if (double* v = plainField(g, field)) return *v;
    return toneField(g, field)->value_or(0);
}

void setSliderValue(ColorAdjustment& grade, SliderField field, double value) {
    if (double* v = plainField(grade, field))
        *v = value;
    else
        *toneField(grade, field) = value;
}

std::string sliderValueText(const SliderRow& row, double value) {
    const bool percent = std::string_view(row.format).find("%%") != std::string_view::npos;
    // The stored fraction is scaled only for percent rows: 0.2 with "%+.0f%%" reads "+20%", while
    // an exposure of 0.35 reads "0.35 EV".
    return fmt::sprintf(row.format, percent ? value * 100 : value);
}

int sliderPositions(const SliderRow& row) {
    // Rounded because the division may land just beside a whole number, and truncating could lose
    // a position. Exposure has 4 / 0.05 = 80 steps, and the extra one counts both ends, giving 81.
    return static_cast<int>(std::lround((row.maximum - row.minimum) / row.step)) + 1;
}

std::string resetHelp(const SliderRow& row) { return std::string("Reset ") + row.label; }

double resetOpacity(double value) { return value == 0 ? 0.3 : 0.8; }

std::string intensityText(double intensity) {
    // Tested before clamping, so infinity reads "0%" and not "100%"; a finite 1.4 is clamped and
    // reads "100%".
    if (!std::isfinite(intensity)) return "0%";
    const double clamped = std::clamp(intensity, 0.0, 1.0);
    return fmt::format("{}%", static_cast<long long>(std::trunc(clamped * 100)));
}

std::string missingLUTItem(const std::string& lutId) {
    // Eight characters, not bytes: an id is cut only between UTF-8 sequences.
    std::size_t end = 0;
    // Each pass takes one lead byte and then its continuation bytes (10xxxxxx), so a two-byte
    // character counts once. A shorter id is kept whole and still gets the ellipsis.
    for (int n = 0; n < 8 && end < lutId.size(); ++n) {
        ++end;
        while (end < lutId.size() && (static_cast<unsigned char>(lutId[end]) & 0xC0) == 0x80) ++end;
    }
    return "(missing) " + lutId.substr(0, end) + "\u2026";
}

std::optional<LogSuggestion> logSuggestion(const VideoItem& clip) {
    if (!clip.detectedLogFormat) return std::nullopt;
    ColorInputTransform transform;
    switch (*clip.detectedLogFormat) {
        case DetectedLogFormat::sonySLog3: transform = ColorInputTransform::sonySLog3SGamut3CineToRec709; break;
        case DetectedLogFormat::sonySLog2: transform = ColorInputTransform::sonySLog2ToRec709; break;
        case DetectedLogFormat::panasonicVLog: transform = ColorInputTransform::panasonicVLogVGamutToRec709; break;
        case DetectedLogFormat::canonCLog2: transform = ColorInputTransform::canonCLog2ToRec709; break;
        case DetectedLogFormat::canonCLog3: transform = ColorInputTransform::canonCLog3ToRec709; break;
        // Rec.709 and unknown footage have no matching transform, so this must return before
        // `transform` is read.
        default: return std::nullopt;
    }
    // Only an enabled grade silences the suggestion; a clip whose stored grade is switched off can
    // still get one.
    if (clip.colorAdjustment && clip.colorAdjustment->enabled) return std::nullopt;
    if (clip.logSuggestionDismissed.value_or(false)) return std::nullopt;
    return LogSuggestion{"This footage appears to be " + displayName(*clip.detectedLogFormat) + ".",
                         "Apply " + displayName(transform) + " to normalize.", transform};
}

std::string batchCountText(std::size_t count) { return fmt::format("{} clips selected", count); }

std::string batchButtonText(std::size_t count) { return fmt::format("Apply current to {}", count); }

std::string formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "0:00.00";
    // Works in whole hundredths, cut and not rounded, so the parts cannot carry into each other.
    // 3725.25 seconds give n = 372525, 62 minutes, 3725 - 3720 = 5 seconds and 25 hundredths:
    // "62:05.25".
    const auto n = static_cast<long long>(std::trunc(seconds * 100));
    const long long minutes = n / 6000;
    const long long secs = n / 100 - minutes * 60;
    return fmt::format("{}:{:02d}.{:02d}", minutes, secs, n % 100);
}

}  // namespace dorvik::color_texts
