#pragma once
// Shared styling values every screen draws with: the accent colour, the contrast-aware opacities
// of quiet text and control borders, and scaled font sizes.
#include <QColor>

namespace dorvik::style {

// sRGB 34/211/238 (#22D3EE).
const QColor& appAccentColor();
// The orange of warning marks: sRGB 255/159/10.
const QColor& warningColor();

// Quiet text levels: under increased contrast each level moves one step towards primary.
enum class TextLevel { primary, secondary, tertiary };
TextLevel secondaryLevel(bool increasedContrast);
TextLevel tertiaryLevel(bool increasedContrast);
// Opacity the tertiary style puts on top of the secondary colour at standard contrast.
inline constexpr float kTertiaryOpacity = 0.55f;

// Opacity of a control border: `base` at standard contrast, min(base + 0.4, 0.9) at increased.
double controlBorderOpacity(double base, bool increasedContrast);

// Screens give text sizes in the same logical pixels as every other measure; Qt fonts take
// typographic points, which the screen's logical resolution converts.
double fontPointsForLogicalSize(double logicalSize);

// The drawn size of a scaled font: base size times the text scale, unrounded.
inline double scaledPointSize(double baseSize, double textScale) { return baseSize * textScale; }

}  // namespace dorvik::style
