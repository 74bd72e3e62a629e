#pragma once
// One row of the workspace's clip list: a clip, or a subclip with the clip that holds it. The row shares the
// clip with the project it was read from (clips are immutable shared values), so building tens of thousands
// of rows copies no records.
#include "model/ClipList.h"
#include "model/Subclip.h"
#include "model/VideoItem.h"
#include "workspace/SidebarRowId.h"

#include <string>

namespace dorvik {

struct MixedSidebarRow {
    ClipList::Ptr video;               // the clip, or the subclip's clip; never null
    const Subclip* subclip = nullptr;  // inside video->subclips; null for a clip row

    static MixedSidebarRow clipRow(ClipList::Ptr clip) { return {std::move(clip), nullptr}; }
    static MixedSidebarRow subclipRow(ClipList::Ptr parent, const Subclip& subclip) {
        return {std::move(parent), &subclip};
    }

    bool isSubclip() const { return subclip != nullptr; }
    // "clip-" or "sub-" followed by the record's id.
    std::string id() const;
    SidebarRowId rowId() const;

    // Same case and equal records (not the same objects).
    friend bool operator==(const MixedSidebarRow& a, const MixedSidebarRow& b);
};

}  // namespace dorvik
