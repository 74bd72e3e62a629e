#include "workspace/Transport.h"

#include "workspace/KeyPlayer.h"

#include <algorithm>

namespace dorvik::transport {

float shuttleBackRate(float currentRate) {
    return currentRate < 0 ? std::max(2 * currentRate, -kMaxShuttleRate) : -1.0f;
}

float shuttleForwardRate(float currentRate) {
    return currentRate > 0 ? std::min(2 * currentRate, kMaxShuttleRate) : 1.0f;
}

void run(TransportAction action, KeyPlayer& player) {
    switch (action) {
        case TransportAction::playPause:
            // Any rate other than exactly 0 counts as playing, NaN included (it compares unequal).
            if (player.observedRate() != 0)
                player.setRate(0);
            else
                player.setRate(1.0f);
            break;
        case TransportAction::stop: player.setRate(0); break;
        case TransportAction::shuttleBack: player.setRate(shuttleBackRate(player.playerRate())); break;
        case TransportAction::shuttleForward: player.setRate(shuttleForwardRate(player.playerRate())); break;
        case TransportAction::stepBack: player.stepFrames(-1); break;
        case TransportAction::stepForward: player.stepFrames(1); break;
        case TransportAction::jumpBack: player.seek(player.currentSeconds() - kJumpSeconds); break;
        case TransportAction::jumpForward: player.seek(player.currentSeconds() + kJumpSeconds); break;
    }
}

}  // namespace dorvik::transport
