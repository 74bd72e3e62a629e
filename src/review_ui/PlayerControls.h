#pragma once
// What the player's controls show, apart from the widgets that draw it: the time readout, the play/pause
// symbol and tooltip, the overlay button's look while it fades, where a picture sits in its view, and the
// message over a clip that cannot be played.
#include <QRect>
#include <QSize>
#include <QString>

namespace dorvik::player_controls {

// Whole seconds as "HH:MM:SS", truncated; hours are not wrapped (100 h is "100:00:00"). A value that is
// not finite, or is negative, shows as "00:00:00".
QString formatTime(double seconds);
// "current  /  duration", each formatted as above.
QString readout(double currentTime, double duration);

QString playPauseSymbol(bool isPlaying);
QString playPauseToolTip(bool isPlaying);

// Over the picture of a clip the player cannot play, above the reason it gives.
inline const QString kCannotPlayTitle = QStringLiteral("This file cannot be played");
inline const QString kCannotPlaySymbol = QStringLiteral("exclamationmark.triangle.fill");

inline const QString kStepBackwardSymbol = QStringLiteral("backward.frame.fill");
inline const QString kStepBackwardToolTip = QStringLiteral("Step one frame back (,)");
inline const QString kStepForwardSymbol = QStringLiteral("forward.frame.fill");
inline const QString kStepForwardToolTip = QStringLiteral("Step one frame forward (.)");

// The round play/pause button over the picture.
inline constexpr int kOverlayDiameter = 92;
inline constexpr double kOverlayFillOpacity = 0.42;
inline constexpr double kOverlaySymbolOpacity = 0.95;
inline constexpr double kOverlaySymbolSize = 44;
inline constexpr int kOverlayFadeMilliseconds = 180;

struct OverlayLook {
    double opacity;
    double scale;  // about the button's centre
};
// The look at `shown` of the way from hidden (0) to visible (1): faded out and shrunk to 92 % when hidden.
OverlayLook overlayLook(double shown);

// Where a picture of `picture` pixels is drawn in an `area` of pixels: as large as fits with its aspect kept,
// centred, so the rest of the area shows as bars on two opposite sides. Empty when either size is empty.
QRect letterboxRect(QSize picture, QSize area);

}  // namespace dorvik::player_controls
