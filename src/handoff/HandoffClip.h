#pragma once
// One clip of the source project as a hand-off plan carries it: its record, whether the whole clip goes,
// and the subclips that go as media files of their own.
#include "model/Hasher.h"
#include "model/Subclip.h"
#include "model/VideoItem.h"

#include <vector>

namespace dorvik {

struct HandoffClip {
    VideoItem video;
    bool isWholeClipSelected = false;
    std::vector<Subclip> standaloneSubclips;  // in the clip's stored order
    // The clip's file is known not to be its own (ClipFileResolver): its rows are refused unread.
    bool sourceIsForeign = false;

    friend bool operator==(const HandoffClip&, const HandoffClip&) = default;
};

BOOST_DESCRIBE_STRUCT(HandoffClip, (), (video, isWholeClipSelected, standaloneSubclips, sourceIsForeign))

}  // namespace dorvik

template <>
struct std::hash<dorvik::HandoffClip> : dorvik::DescribedHash<dorvik::HandoffClip> {};
