#pragma once
// The transport moves shared by the keys, the transport row and the overlay button: play/pause, stop,
// the J/K/L shuttle that doubles up to eight times speed either way, frame steps and five-second jumps.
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

void run(TransportAction action, KeyPlayer& player);

}  // namespace transport
}  // namespace dorvik
