#pragma once
// The multi-selection the colour workspace works on: the project window's own clip and subclip sets, bound
// both ways, so clips ticked in the window's list are the colour batch's candidates and ticks made in the
// colour sidebar show in that list. The window owns the sets for as long as it shows the project; this
// binding only refers to them.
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

struct ColorSelection {
    // Sends `changed` when either set (or another value it holds) changes.
    ObservedState& owner;
    Observed<std::set<std::string>>& clipIds;
    Observed<std::set<std::string>>& subclipIds;
};

}  // namespace dorvik
