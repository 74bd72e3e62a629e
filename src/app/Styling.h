#pragma once
// Shared styling values every screen draws with: the palette (every colour a screen or document
// draws with, by its role), the contrast-aware opacities of quiet text and control borders, and scaled
// font sizes. Widgets take their colours from here or from the application style, never as literals.
#include <QColor>

#include <optional>
#include <string>

namespace dorvik::style {

// sRGB 34/211/238 (#22D3EE).
const QColor& appAccentColor();
// The orange of warning marks: sRGB 255/159/10.
const QColor& warningColor();

// The grounds, darkest first: the screens' own, the help window's bars and page, the panels and header
// bars, the mode and filter bars, the floating cards; and the fields text is typed into.
QColor canvas();
QColor helpBarGround();
QColor helpGround();
QColor panelGround();
QColor barGround();
QColor cardGround();
QColor fieldGround();
// Marks and text on the dark grounds (white), and on the accent or a chosen segment (black).
QColor ink();
QColor inkOnAccent();
// The ink laid over a ground at an 8-bit opacity (fills, hovers, hairlines), or at a fraction.
QColor veil(int alpha);
QColor veilF(float opacity);
// Black laid over a picture or a screen at an 8-bit opacity, or at a fraction (scrims, badges).
QColor scrim(int alpha);
QColor scrimF(float opacity);
// A palette colour at an 8-bit opacity (a tinted row behind a warning).
QColor withAlpha(QColor color, int alpha);
// The system's signal colours: done, an error sentence, a failed row, caution, and the yellow of
// ranges and selection outlines.
QColor successColor();
QColor errorColor();
QColor failureColor();
QColor cautionColor();
QColor rangeColor();
// The user guide on screen: body text, links, a search hit and the current hit.
QColor guideText();
QColor guideLink();
QColor guideMatch();
QColor guideCurrentMatch();
// The user guide on paper: ink, code text and ground, the accent of headings and the rules, links.
QColor printInk();
QColor printCodeText();
QColor printCodeGround();
QColor printAccent();
QColor printRule();
QColor printLink();
// What a printed page draws beside the text (page numbers).
QColor printPageMarks();

// A speaker's palette token (speech/SpeakerPalette) as chips and banners draw it, and the lighter form the
// transcript's text takes. No token, and any string that is not one (letter case counts), is grey.
QColor speakerColor(const std::optional<std::string>& token);
QColor speakerTextColor(const std::optional<std::string>& token);
// The transcript workspace: the screen's ground and panes, the text's ground and selection, built text
// without a speaker (words; the text of a cue without word timings), dimmed text (faded, still readable), and the
// styling's cue tint, active word, search matches and the dark text drawn on them.
QColor transcriptScreenGround();
QColor transcriptLeftPane();
QColor transcriptClipHeader();
QColor transcriptGround();
QColor transcriptSelection();
QColor transcriptWord();
QColor transcriptUntimedCue();
QColor transcriptDimmedText();
QColor transcriptCueTint();
QColor transcriptActiveWord();
QColor transcriptMatch();
QColor transcriptActiveMatch();
QColor transcriptInkOnHighlight();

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
