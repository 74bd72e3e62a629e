#include "app/Styling.h"

#include "speech/SpeakerPalette.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace dorvik::style {

const QColor& appAccentColor() {
    static const QColor color = QColor::fromRgb(34, 211, 238);
    return color;
}

const QColor& warningColor() {
    static const QColor color = QColor::fromRgb(255, 159, 10);
    return color;
}

QColor canvas() { return QColor(0, 0, 0); }
QColor helpBarGround() { return QColor::fromRgbF(0.05f, 0.05f, 0.05f); }
QColor helpGround() { return QColor::fromRgbF(0.07f, 0.07f, 0.07f); }
QColor panelGround() { return QColor::fromRgbF(0.06f, 0.06f, 0.06f); }
QColor barGround() { return QColor::fromRgbF(0.08f, 0.08f, 0.08f); }
QColor cardGround() { return QColor::fromRgbF(0.13f, 0.13f, 0.13f); }
QColor fieldGround() { return QColor(31, 31, 31); }
QColor ink() { return QColor(255, 255, 255); }
QColor inkOnAccent() { return QColor(0, 0, 0); }
QColor veil(int alpha) { return QColor(255, 255, 255, alpha); }
QColor veilF(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }
QColor scrim(int alpha) { return QColor(0, 0, 0, alpha); }
QColor scrimF(float opacity) { return QColor::fromRgbF(0, 0, 0, opacity); }
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}
QColor successColor() { return QColor(52, 199, 89); }
QColor errorColor() { return QColor(255, 69, 58); }
QColor failureColor() { return QColor(255, 59, 48); }
QColor cautionColor() { return QColor(255, 214, 10); }
namespace {

struct SpeakerShades {
    float view[3];
    float text[3];
};

// In the palette's token order.
constexpr SpeakerShades kSpeakerShades[] = {
    {{0.0f, 0.55f, 0.66f}, {0.34f, 0.85f, 0.98f}},   // cyan
    {{0.83f, 0.2f, 0.34f}, {1.0f, 0.5f, 0.62f}},     // rose
    {{0.16f, 0.58f, 0.24f}, {0.5f, 0.92f, 0.55f}},   // green
    {{0.42f, 0.27f, 0.86f}, {0.78f, 0.62f, 1.0f}},   // violet
    {{0.84f, 0.34f, 0.16f}, {1.0f, 0.62f, 0.45f}},   // coral
    {{0.04f, 0.5f, 0.45f}, {0.34f, 0.86f, 0.78f}},   // teal
    {{0.78f, 0.2f, 0.62f}, {1.0f, 0.55f, 0.85f}},    // magenta
    {{0.18f, 0.32f, 0.74f}, {0.5f, 0.66f, 1.0f}},    // indigo
};

QColor speakerShade(const std::optional<std::string>& token, bool text) {
    const std::optional<std::size_t> at = token ? SpeakerPalette::indexOf(*token) : std::nullopt;
    if (!at) {
        const float grey = text ? 0.92f : 0.55f;
        return QColor::fromRgbF(grey, grey, grey);
    }
    const float* c = text ? kSpeakerShades[*at].text : kSpeakerShades[*at].view;
    return QColor::fromRgbF(c[0], c[1], c[2]);
}

}  // namespace

QColor speakerColor(const std::optional<std::string>& token) { return speakerShade(token, false); }
QColor speakerTextColor(const std::optional<std::string>& token) { return speakerShade(token, true); }

QColor transcriptScreenGround() { return QColor(0, 0, 0); }
QColor transcriptLeftPane() { return QColor::fromRgbF(0.1f, 0.1f, 0.1f); }
QColor transcriptClipHeader() { return QColor::fromRgbF(0.13f, 0.13f, 0.13f); }
QColor transcriptGround() { return QColor::fromRgbF(0.07f, 0.07f, 0.07f); }
QColor transcriptSelection() { return QColor::fromRgbF(0.1f, 0.6f, 0.74f, 0.55f); }
QColor transcriptWord() { return QColor::fromRgbF(0.96f, 0.96f, 0.96f); }
QColor transcriptUntimedCue() { return QColor::fromRgbF(0.78f, 0.78f, 0.78f); }
// Faded, not hidden: the other speakers' words stay readable on the transcript's ground, well below full strength.
QColor transcriptDimmedText() { return QColor::fromRgbF(0.96f, 0.96f, 0.96f, 0.3f); }
QColor transcriptCueTint() { return QColor::fromRgbF(0.13f, 0.83f, 0.93f, 0.28f); }
QColor transcriptActiveWord() { return QColor::fromRgbF(1.0f, 0.78f, 0.0f); }
QColor transcriptMatch() { return QColor::fromRgbF(1.0f, 0.78f, 0.3f); }
QColor transcriptActiveMatch() { return QColor::fromRgbF(1.0f, 0.55f, 0.0f); }
QColor transcriptInkOnHighlight() { return QColor::fromRgbF(0.1f, 0.1f, 0.1f); }

QColor rangeColor() { return QColor::fromRgbF(1.0f, 0.84f, 0.2f); }
QColor guideText() { return QColor(255, 255, 255, 230); }
QColor guideLink() { return QColor(100, 180, 255); }
QColor guideMatch() { return QColor(255, 204, 0, 89); }
QColor guideCurrentMatch() { return QColor(255, 149, 0); }
QColor printInk() { return QColor::fromRgbF(0.1f, 0.1f, 0.1f); }
QColor printCodeText() { return QColor::fromRgbF(0.35f, 0.35f, 0.35f); }
QColor printCodeGround() { return QColor::fromRgbF(0.95f, 0.95f, 0.95f); }
QColor printAccent() { return QColor::fromRgbF(0.0f, 0.55f, 0.65f); }
QColor printRule() { return QColor::fromRgbF(0.8f, 0.8f, 0.8f); }
QColor printLink() { return QColor::fromRgbF(0.0f, 0.4f, 0.85f); }
QColor printPageMarks() { return QColor(0, 0, 0); }

TextLevel secondaryLevel(bool increasedContrast) {
    return increasedContrast ? TextLevel::primary : TextLevel::secondary;
}

TextLevel tertiaryLevel(bool increasedContrast) {
    return increasedContrast ? TextLevel::secondary : TextLevel::tertiary;
}

double fontPointsForLogicalSize(double logicalSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    return logicalSize * 72.0 / dpi;
}

double controlBorderOpacity(double base, bool increasedContrast) {
    return increasedContrast ? std::min(base + 0.4, 0.9) : base;
}

}  // namespace dorvik::style
