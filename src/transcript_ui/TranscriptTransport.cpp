/*
 * Turns player and clip values into what the transport shows, and switches playback. readout
 * formats both of its times through formatPlaybackTime, so position and length follow the same
 * rules; nothing here keeps state between calls.
 */
#include "transcript_ui/TranscriptTransport.h"

#include "review/PlayerEngine.h"

#include <cmath>
#include <cstdint>

namespace dorvik::transcript_transport {

QString formatPlaybackTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("00:00");
    const auto s = static_cast<std::int64_t>(seconds);
    const auto two = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // Minutes are not padded: 65.9 is cut to 65 and reads 1:05.
    if (s < 3600) return QStringLiteral("%1:%2").arg(s / 60).arg(two(s % 60));
    // 3725 seconds reads 1:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(two((s / 60) % 60), two(s % 60));
}

double duration(const VideoItem* clip, double playerDuration) {
    // A stored duration of zero or less counts as unknown.
    return clip && clip->durationSeconds > 0 ? clip->durationSeconds : playerDuration;
}

QString readout(double currentTime, double duration) {
    return formatPlaybackTime(currentTime) + QStringLiteral(" / ") + formatPlaybackTime(duration);
}

bool overlayVisible(float rate, bool hoveringPlayer) { return rate == 0 || hoveringPlayer; }

QString playPauseSymbol(float rate) { return rate == 0 ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"); }

// Any rate but 0 counts as playing, and resuming sets 1 whatever the rate was before the pause.
void togglePlayback(PlayerEngine& engine) { engine.player().setRate(engine.rate() != 0 ? 0.0f : 1.0f); }

const Subclip* activeSubclip(const VideoItem& clip, const std::optional<std::string>& activeSubclipId) {
    if (!activeSubclipId) return nullptr;
    for (const Subclip& subclip : clip.subclips)
        if (subclip.id == *activeSubclipId) return &subclip;
    return nullptr;
}

QString badgeText(const Subclip& subclip) {
    const QString name = subclip.label ? QString::fromStdString(*subclip.label)
                                       : QStringLiteral("Subclip %1").arg(subclip.creationIndex);
    return QStringLiteral("Constrained: ") + name;
}

}  // namespace dorvik::transcript_transport
