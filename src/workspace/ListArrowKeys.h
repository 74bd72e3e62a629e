#pragma once
// Up and Down walk the visible list one row at a time, as in any list: the row they land on is
// selected as a plain click would select it, so a multi-selection collapses to that row.
#include <cstddef>
#include <optional>

namespace dorvik {

class ProjectLoadedView;

namespace list_arrow_keys {

// Selects the row `delta` rows away from the selected one (the first or last row when nothing visible
// is selected) and returns its index; nothing when the list is empty or the selection is already at
// that end.
std::optional<std::size_t> moveSelection(ProjectLoadedView& view, int delta);

}  // namespace list_arrow_keys
}  // namespace dorvik
