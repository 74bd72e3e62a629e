#pragma once
// Which side panels of the review workspace are open: the clip info in the list's column, and the
// subclip drawer under the player.
#include "platform/Observed.h"

namespace dorvik {

class PanelFlags : public ObservedState {
public:
    using ObservedState::ObservedState;

    Observed<bool> inspectorPanelOpen{this};
    Observed<bool> subclipDrawerOpen{this};
};

}  // namespace dorvik
