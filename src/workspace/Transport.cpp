/*
 * Turns a transport action into calls on the player: run picks the case, reads the current rate or
 * position where it needs one, works out the new value and hands it over. No state is kept here,
 * so the shuttle and the jumps start from what the player reports at that moment.
 */
#include "workspace/Transport.h"

#include "workspace/KeyPlayer.h"

#include <algorithm>

namespace dorvik::transport {

float shuttleBackRate(float currentRate) {
    // Reverse rates are negative, so the limit is a max: from -1, repeated calls give -2, -4, -8
    // and then stay at -8, while 0 or 2 gives -1.
    return currentRate < 0 ? std::max(2 * currentRate, -kMaxShuttleRate) : -1.0f;
}

float shuttleForwardRate(float currentRate) {
    return currentRate > 0 ? std::min(2 * currentRate, kMaxShuttleRate) : 1.0f;
}

void togglePlayback(KeyPlayer& player) {
    // NaN compares unequal to 0, so it counts as playing.
    if (player.observedRate() != 0)
        player.setRate(0);
    else
        player.setRate(1.0f);
}

void stepPlayerFrames(KeyPlayer& player, int frames) { player.stepFrames(frames); }

void seekFromScrubber(KeyPlayer& player, double seconds) { player.seek(seconds); }

void seekToFilmstripFraction(KeyPlayer& player, double fraction) { player.seek(fraction * player.durationSeconds()); }

void run(TransportAction action, KeyPlayer& player) {
    switch (action) {
        case TransportAction::playPause: togglePlayback(player); break;
        case TransportAction::stop: player.setRate(0); break;
        case TransportAction::shuttleBack: player.setRate(shuttleBackRate(player.playerRate())); break;
        case TransportAction::shuttleForward: player.setRate(shuttleForwardRate(player.playerRate())); break;
        case TransportAction::stepBack: stepPlayerFrames(player, -1); break;
        case TransportAction::stepForward: stepPlayerFrames(player, 1); break;
        case TransportAction::jumpBack: player.seek(player.currentSeconds() - kJumpSeconds); break;
        case TransportAction::jumpForward: player.seek(player.currentSeconds() + kJumpSeconds); break;
    }
}

}  // namespace dorvik::transport
