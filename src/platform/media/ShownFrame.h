#pragma once
// Private to the media layer: which picture a time shows, the one rule the player, the stored in and out points
// and every export follow.
//
// Times count from the start of the video stream (a clip's sound may begin before its picture) and are kept in
// the player's 1/600 s steps. A time shows the picture whose span holds it: the last one that starts at or
// before it, the time being taken to the stream's nearest tick. A trim from an in point to an out point starts
// with the picture shown at the in point and ends with the picture before the one shown at the out point, at any
// frame rate, variable ones included; an out point at the end of the last picture (within half a step, as the
// stored clip length is rounded) keeps it. In a transport stream, a time past the end of the picture before it lies
// where a lost picture was: it shows none, and a trim's end there is that time itself.
#include "platform/media/FFmpeg.h"
#include "platform/media/KeyframeReader.h"

#include <cstdint>

namespace dorvik::shown_frame {

// The stream tick, counted from the stream's start, that `time` falls on.
int64_t tick(MediaTime time, AVRational tb);

// The first time of the player's steps that shows the picture starting `start` ticks after the stream's start.
MediaTime firstTimeShowing(int64_t start, AVRational tb);
// The last time of the player's steps that shows a picture before the one starting `start` ticks after it.
MediaTime lastTimeBefore(int64_t start, AVRational tb);

// The stream whose start times count: the first video track, else the first audio track; -1 without either.
int timingStream(const AVFormatContext* input);

// A range of a file made ready to read: its bounds on the file's own clock (microseconds from the container's
// start) and a reader at the last keyframe at or before it.
struct Trim {
    int64_t startUs = 0;     // where the picture shown at the in point starts (the in point, without a picture)
    int64_t durationUs = 0;  // to the start of the picture shown at the out point, or to the out point past the last
    KeyframeReader reader;
};

// Finds the pictures at the range's ends (reading the file about them) and leaves the reader at the keyframe
// for the first. `containerStartUs` is the file's start time.
Trim trim(AVFormatContext* input, const MediaTimeRange& range, int64_t containerStartUs);

}  // namespace dorvik::shown_frame
