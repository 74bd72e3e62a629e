#pragma once
// What an export writes of an item, as one key: a subclip's range, the clip's grade when it changes the picture
// (a LUT by its id and strength), and the clip's manual rotation. An item exported as it now is has the key that
// was recorded with its export; any change of those since gives another key, and "Export new only" offers the
// item again. The key does not follow the export's settings (mode, handles, names): those are the sheet's.
#include "model/VideoItem.h"

#include <optional>
#include <string>

namespace dorvik::exported_state {

// 64 lower-case hex characters (SHA-256 of the values' JSON text, each number in millionths); empty for a value
// that is not finite, which matches no recorded key. A subclip's key holds its clip's grade and rotation, so a new
// grade makes the clip's subclips new as well.
std::string ofClip(const VideoItem& clip);
std::string ofSubclip(const VideoItem& clip, const Subclip& subclip);

// Whether an item counts as exported as it now is: it has an export time, and the key recorded with it is the
// current one or, in a project written before keys were recorded, absent.
bool isExportedAsIs(const std::optional<Date>& exportedAt, const std::optional<std::string>& recorded,
                    const std::string& current);

}  // namespace dorvik::exported_state
