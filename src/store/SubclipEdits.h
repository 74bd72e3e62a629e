#pragma once
// The subclip edits as values for ProjectStore::apply. A subclip is addressed by its clip id and its own id;
// the first match of each is used, and a pair that matches nothing alters nothing (yet still counts as an edit).
#include "model/Project.h"
#include "store/ProjectEdit.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::subclip_edits {

using Date = std::chrono::system_clock::time_point;
using SubclipRef = std::pair<std::string, std::string>;  // clip id, subclip id

// The creation index a new subclip of `clip` gets: one above the highest, 1 for the first. At the largest
// 64-bit value it stays there instead of overflowing.
int64_t nextCreationIndex(const VideoItem& clip);

// Not undoable.
// Appends a new selected subclip (fresh upper-case UUID) and reports it; nothing when no clip has the id.
ProjectEdit<std::optional<Subclip>> addSubclip(std::string clipId, double inSeconds, double outSeconds);
ProjectEdit<> setSubclipRange(std::string clipId, std::string subclipId, double inSeconds, double outSeconds);
// The label is trimmed; one of blanks removes it.
ProjectEdit<> renameSubclip(std::string clipId, std::string subclipId, std::optional<std::string> label);
// Report the number of subclips changed.
ProjectEdit<int> markSubclipsSelected(std::vector<SubclipRef> refs);
ProjectEdit<int> clearSubclipSelects(std::vector<SubclipRef> refs);

// Undoable.
ProjectEdit<> setSubclipRating(std::string clipId, std::string subclipId, int64_t rating);
ProjectEdit<> toggleSubclipFavorite(std::string clipId, std::string subclipId);
ProjectEdit<> toggleSubclipSelected(std::string clipId, std::string subclipId);
// Removes every subclip with the id from the first clip with the clip id.
ProjectEdit<> deleteSubclip(std::string clipId, std::string subclipId);
// Groups the pairs by clip id and removes the named subclips from the first clip of each id; an empty list
// does nothing.
ProjectEdit<> deleteSubclips(const std::vector<SubclipRef>& refs);

}  // namespace dorvik::subclip_edits
