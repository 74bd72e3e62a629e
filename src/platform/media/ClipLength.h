#pragma once
// Private to the media layer: how long a clip lasts. A clip is its picture: its length is its first video
// track's, or, without a picture, its longest sound's. Other tracks never lengthen it: a camera's timecode track
// often runs on past the picture, and the container's duration counts it.
#include "platform/media/FFmpeg.h"

namespace dorvik::clip_length {

// The length of the clip open in `input` (its streams probed); the container's duration where the tracks do not
// state theirs, zero when nothing states one.
MediaTime of(const AVFormatContext* input);

}  // namespace dorvik::clip_length
