#pragma once
// Shortens the presentation of video tracks, and of the timecode tracks that count their pictures, in a finished
// MP4 file by rewriting its edit lists in place.
//
// A stream-copied range that ends on B-frames must carry the later pictures they are predicted from; the edit
// list is what keeps those pictures from being shown. The muxer sizes each edit to the last picture written, so
// the edit is cut back here once the file is complete. A timecode track lasts as long as every picture written,
// those before the in point included, so it is cut back to the picture shown.
//
// An edit's length counts in the movie's time scale. Where that cannot say the length exactly, the edit ends before
// it rather than after: a sliver of the next picture would play, and a decoder gives that picture whole. A movie
// written at its picture track's own time scale ends exactly.
#include "platform/media/MediaTime.h"

#include <filesystem>

namespace dorvik::mp4_edit_list {

// Ends the presentation of every video or timecode track that runs longer than `length` there (the empty edit of a
// delayed start included), and lowers the track and movie durations to match. Throws MediaError(writeFailed) when
// the file cannot be read or rewritten or its boxes are malformed.
void limitVideoPresentation(const std::filesystem::path& file, MediaTime length);

}  // namespace dorvik::mp4_edit_list
