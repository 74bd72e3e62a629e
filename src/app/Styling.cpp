#include "app/Styling.h"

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
