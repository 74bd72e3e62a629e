#pragma once
// The one transport of the review player, driven alike by the keys, the transport row, the overlay button,
// the scrubber and the filmstrip: play/pause, stop, the J/K/L shuttle that doubles up to eight times speed
// either way, frame steps, five-second jumps and the seeks of the timeline controls. The player clamps every
// move to the clip and to any in/out range.
namespace dorvik {

class KeyPlayer;

enum class TransportAction { playPause, stop, shuttleBack, shuttleForward, stepBack, stepForward, jumpBack, jumpForward };

namespace transport {

inline constexpr float kMaxShuttleRate = 8;
inline constexpr double kJumpSeconds = 5;

// J: a reverse rate doubles (at most 8 back); standing or playing forward turns to plain reverse.
float shuttleBackRate(float currentRate);
// L: a forward rate doubles (at most 8); standing or playing backward turns to plain play.
float shuttleForwardRate(float currentRate);

// Pauses while the player plays at any rate (one that is not a number included), else plays at 1.
void togglePlayback(KeyPlayer& player);
void stepPlayerFrames(KeyPlayer& player, int frames);
void seekFromScrubber(KeyPlayer& player, double seconds);
// The filmstrip reports where it was pressed as a fraction of its width.
void seekToFilmstripFraction(KeyPlayer& player, double fraction);

void run(TransportAction action, KeyPlayer& player);

}  // namespace transport
}  // namespace dorvik
