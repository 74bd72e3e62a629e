#pragma once
// The colour workspace's multi-selection: clip ids and subclip ids ticked for batch work. The project window
// owns it for as long as it shows the project, so it outlives the colour screen.
#include "platform/Observed.h"

#include <set>
#include <string>

namespace dorvik {

// How a sidebar click changes the selection: Shift gives range, else Ctrl toggle, else replace.
enum class TapModifier { replace, toggle, range };

inline TapModifier tapModifier(bool shift, bool command) {
    if (shift) return TapModifier::range;
    return command ? TapModifier::toggle : TapModifier::replace;
}

class ColorSelection : public ObservedState {
public:
    using ObservedState::ObservedState;

    Observed<std::set<std::string>> clipIds{this};
    Observed<std::set<std::string>> subclipIds{this};
};

}  // namespace dorvik
