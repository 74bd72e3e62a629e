#include "review_ui/PlayerControls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dorvik::player_controls {

QString formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("00:00:00");
    // Truncation toward zero; no real duration comes near the limit, which only keeps the cast defined.
    const auto s = static_cast<int64_t>(std::min(seconds, 9.0e15));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString readout(double currentTime, double duration) {
    return formatTime(currentTime) + QStringLiteral("  /  ") + formatTime(duration);
}

QString playPauseSymbol(bool isPlaying) {
    return isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString playPauseToolTip(bool isPlaying) {
    return isPlaying ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)");
}

OverlayLook overlayLook(double shown) {
    const double t = std::clamp(shown, 0.0, 1.0);
    return {t, 0.92 + 0.08 * t};
}

QRect letterboxRect(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    // Compare the aspects exactly in integers so the side that fits is the area's own, never off by one.
    const int64_t pw = picture.width(), ph = picture.height(), aw = area.width(), ah = area.height();
    int w = area.width(), h = area.height();
    if (pw * ah > aw * ph)
        h = static_cast<int>(std::llround(static_cast<double>(aw * ph) / static_cast<double>(pw)));
    else if (pw * ah < aw * ph)
        w = static_cast<int>(std::llround(static_cast<double>(ah * pw) / static_cast<double>(ph)));
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(area.width() - w) / 2, (area.height() - h) / 2, w, h};
}

}  // namespace dorvik::player_controls
