#pragma once
// The subclip edits of the store as pure changes of a project copy. A subclip is addressed by its clip id
// and its own id; the first match of each is used, and a pair that matches nothing alters nothing.
#include "model/Project.h"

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

// Appends a new selected subclip (fresh upper-case UUID) and returns it; nothing when no clip has the id.
std::optional<Subclip> addSubclip(Project& p, const std::string& clipId, double inSeconds, double outSeconds, Date now);
void setRange(Project& p, const std::string& clipId, const std::string& subclipId, double inSeconds, double outSeconds,
              Date now);
void rename(Project& p, const std::string& clipId, const std::string& subclipId, const std::optional<std::string>& label);
void setRating(Project& p, const std::string& clipId, const std::string& subclipId, int64_t rating, Date now);
void toggleFavorite(Project& p, const std::string& clipId, const std::string& subclipId, Date now);
void toggleSelected(Project& p, const std::string& clipId, const std::string& subclipId, Date now);
int markSelected(Project& p, const std::vector<SubclipRef>& refs, Date now);
int clearSelects(Project& p, const std::vector<SubclipRef>& refs);
// Removes every subclip with the id from the first clip with the clip id.
void remove(Project& p, const std::string& clipId, const std::string& subclipId);
// Groups the pairs by clip id and removes the named subclips from the first clip of each id.
void remove(Project& p, const std::vector<SubclipRef>& refs);

}  // namespace dorvik::subclip_edits
