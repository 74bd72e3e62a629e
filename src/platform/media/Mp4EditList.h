#pragma once
// Shortens the presentation of video tracks, and of the timecode tracks that count their pictures, in a finished
// MP4 file by rewriting its edit lists in place.
//
// A stream-copied range that ends on B-frames must carry the later pictures they are predicted from; the edit
// list is what keeps those pictures from being shown. The muxer sizes each edit to the last picture written, so
// the edit is cut back here once the file is complete. A timecode track lasts as long as every picture written,
// those before the in point included, so it is cut back to the picture shown.
#include <cstdint>
#include <filesystem>

namespace dorvik::mp4_edit_list {

// Ends the presentation of every video or timecode track that runs longer than `microseconds` there (the empty
// edit of a delayed start included), and lowers the track and movie durations to match. Throws MediaError(writeFailed)
// when the file cannot be read or rewritten or its boxes are malformed.
void limitVideoPresentation(const std::filesystem::path& file, int64_t microseconds);

}  // namespace dorvik::mp4_edit_list
