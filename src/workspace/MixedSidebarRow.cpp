/*
 * Gives list rows their identity and their comparison. The prefix in the text id keeps a clip and
 * a subclip apart even if their record ids were equal.
 */
#include "workspace/MixedSidebarRow.h"

namespace dorvik {

std::string MixedSidebarRow::id() const {
    return isSubclip() ? "sub-" + subclip->id : "clip-" + video->id;
}

SidebarRowId MixedSidebarRow::rowId() const {
    return isSubclip() ? SidebarRowId::subclip(subclip->id, video->id) : SidebarRowId::clip(video->id);
}

bool operator==(const MixedSidebarRow& a, const MixedSidebarRow& b) {
    if (a.isSubclip() != b.isSubclip()) return false;
    // Shared clips are settled by pointer, and the records are compared only when the pointers
    // differ and neither is null.
    if (a.video != b.video && !(a.video && b.video && *a.video == *b.video)) return false;
    return !a.isSubclip() || a.subclip == b.subclip || *a.subclip == *b.subclip;
}

}  // namespace dorvik
