#pragma once
// Edits the edit lists of an MP4 file this application has just written, in place: values only, no box changes
// size, so the file keeps its layout.
#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik::mp4_edit_list {

// Ends the presentation of the file's tracks (in track order) `ends[i]` seconds after the presentation starts,
// unless a track already ends sooner; a track without an entry, or with none, is left alone. The track and movie
// durations follow. A pass-through trim uses it for pictures it carries past the out point only because frames
// inside the range refer to them. Throws std::runtime_error when the file has no readable movie box.
void clampPresentationEnds(const std::filesystem::path& file, const std::vector<std::optional<double>>& ends);

}  // namespace dorvik::mp4_edit_list
