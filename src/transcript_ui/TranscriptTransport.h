#pragma once
// The rules of the transcript screen's player and transport: the time readout, the duration the scrubber
// and readout measure against, when the play/pause overlay shows, play/pause itself, and what the active
// subclip brings (the badge, the trim bar, "Exit subclip" and draggable brackets).
#include "model/Project.h"

#include <QString>

#include <optional>
#include <string>

namespace dorvik {

class PlayerEngine;

namespace transcript_transport {

// "m:ss" below an hour, "h:mm:ss" from an hour on, of whole seconds (truncated); "00:00" for a time that is
// not finite or is negative.
QString formatPlaybackTime(double seconds);
// The clip's own duration when it knows one, else the player's.
double duration(const VideoItem* clip, double playerDuration);
// "<current> / <duration>".
QString readout(double currentTime, double duration);

// The overlay shows while paused, and while playing only under the pointer.
bool overlayVisible(float rate, bool hoveringPlayer);
QString playPauseSymbol(float rate);
// Pauses a playing player, else plays at normal speed; the engine's rate follows the player.
void togglePlayback(PlayerEngine& engine);

// The clip's subclip that is being edited: none without an id or when the clip holds no such subclip.
const Subclip* activeSubclip(const VideoItem& clip, const std::optional<std::string>& activeSubclipId);
// "Exit subclip" and the brackets' drags follow the id alone, found or not.
inline bool showsExitSubclip(const std::optional<std::string>& activeSubclipId) { return activeSubclipId.has_value(); }
inline bool bracketsDraggable(const std::optional<std::string>& activeSubclipId) { return activeSubclipId.has_value(); }
// "Constrained: " and the subclip's label (even an empty one), else "Subclip <creation index>".
QString badgeText(const Subclip& subclip);

}  // namespace transcript_transport
}  // namespace dorvik
