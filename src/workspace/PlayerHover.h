#pragma once
// Whether the pointer is over the player: it shows the play button while the clip plays. It changes on
// every pass of the pointer, so only the player's overlay listens.
#include "platform/Observed.h"

namespace dorvik {

class PlayerHover : public ObservedState {
public:
    using ObservedState::ObservedState;

    Observed<bool> hoveringPlayer{this};
};

}  // namespace dorvik
