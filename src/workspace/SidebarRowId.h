#pragma once
// The identity of a list row for selection ranges: a clip by its id, a subclip by its id and its clip's id.
#include <cstddef>
#include <functional>
#include <string>

namespace dorvik {

struct SidebarRowId {
    enum class Kind { clip, subclip };

    Kind kind = Kind::clip;
    std::string id;             // the clip id, or the subclip id
    std::string parentVideoId;  // the subclip's clip id; empty for a clip

    static SidebarRowId clip(std::string clipId) { return {Kind::clip, std::move(clipId), {}}; }
    static SidebarRowId subclip(std::string subclipId, std::string parentVideoId) {
        return {Kind::subclip, std::move(subclipId), std::move(parentVideoId)};
    }
    bool isSubclip() const { return kind == Kind::subclip; }

    friend bool operator==(const SidebarRowId&, const SidebarRowId&) = default;
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::SidebarRowId> {
    std::size_t operator()(const dorvik::SidebarRowId& row) const noexcept {
        std::size_t h = std::hash<std::string>{}(row.id);
        if (row.isSubclip()) h = h * 31 + std::hash<std::string>{}(row.parentVideoId) + 1;
        return h;
    }
};
