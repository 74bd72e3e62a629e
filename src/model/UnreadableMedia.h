#pragma once
// Whether a clip's file could be read as media at all. A probe that cannot open a file (cut short, its
// header lost, or not media) finds no duration and neither a picture nor a sound track; a file that opens
// always shows one of them. The clip keeps no flag of its own: a clip tells it from the facts recorded on
// it, once they have been read.
#include "model/MediaFacts.h"
#include "model/VideoItem.h"

namespace dorvik::unreadable_media {

// Facts that a probe read from a file that holds no duration, picture or sound it could find.
bool isUnreadable(const MediaFacts& facts);

// The same for a clip whose facts have been read. Reading them always records a log-format finding, so a
// clip without one (just imported, its facts still to come) is not called unreadable.
bool isUnreadable(const VideoItem& clip);

}  // namespace dorvik::unreadable_media
