/*
 * Turns an arrow step into a row selection, through the same view calls for a clip or a subclip
 * row. The target is worked out on the visible rows before anything is selected, because selecting
 * may change them.
 */
#include "workspace/ListArrowKeys.h"

#include "workspace/ProjectLoadedView.h"

#include <algorithm>

namespace dorvik::list_arrow_keys {

std::optional<std::size_t> moveSelection(ProjectLoadedView& view, int delta) {
    const std::vector<MixedSidebarRow>& rows = view.currentRows();
    if (rows.empty() || delta == 0) return std::nullopt;
    const auto last = static_cast<long long>(rows.size()) - 1;
    const std::optional<std::size_t> current = view.currentRowIndex();
    // Signed arithmetic lets a step go below zero before clamping: with five rows, 3 + 4 stops at
    // 4 and 1 - 3 stops at 0.
    const long long target =
        current ? std::clamp(static_cast<long long>(*current) + delta, 0LL, last) : (delta > 0 ? 0 : last);
    if (current && static_cast<long long>(*current) == target) return std::nullopt;
    // Copy the row: selecting may rebuild the list the reference points into.
    const MixedSidebarRow row = rows[static_cast<std::size_t>(target)];
    if (row.isSubclip()) {
        const Subclip subclip = *row.subclip;
        view.selectSubclipFromRow(*row.video, subclip);
    } else {
        view.handleClipRowTap(*row.video, {});
    }
    return static_cast<std::size_t>(target);
}

}  // namespace dorvik::list_arrow_keys
