#pragma once
// What the clip list has selected beyond the current clip (which the review state holds): the subclip being
// edited, the multi-selection with its range anchors, and whether the list has the keyboard. The list and
// the row marks follow it; the player's hover and the draft marks live elsewhere, so they do not repaint it.
#include "platform/Observed.h"

#include <optional>
#include <set>
#include <string>

namespace dorvik {

class ListSelection : public ObservedState {
public:
    using ObservedState::ObservedState;

    Observed<std::optional<std::string>> activeSubclipId{this};
    Observed<bool> keyboardFocused{this};
    Observed<std::set<std::string>> multiSelectedClipIds{this};
    Observed<std::optional<std::string>> clipMultiSelectAnchor{this};
    Observed<std::set<std::string>> multiSelectedSubclipIds{this};
    Observed<std::optional<std::string>> subclipMultiSelectAnchor{this};
};

}  // namespace dorvik
