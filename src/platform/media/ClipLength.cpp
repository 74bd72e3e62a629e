/*
 * Works out a clip's length by taking the first source that states one: the first video track,
 * then the container's span from the picture's start. Without a picture the longest sound track
 * comes before the container's duration.
 */
#include "platform/media/ClipLength.h"

namespace dorvik::clip_length {

namespace {

// An unset or non-positive duration counts as unknown.
MediaTime trackLength(const AVStream* st) {
    return st->duration != AV_NOPTS_VALUE && st->duration > 0 ? ff::toMediaTime(st->duration, st->time_base)
                                                               : MediaTime::invalid();
}

}  // namespace

MediaTime of(const AVFormatContext* input) {
    const bool containerKnows = input->duration != AV_NOPTS_VALUE && input->duration > 0;
    const AVStream* video = nullptr;
    MediaTime sound = MediaTime::invalid();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        if (!ff::isMediaTrack(st)) continue;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video) video = st;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && trackLength(st) > sound) sound = trackLength(st);
    }
    if (video) {
        if (const MediaTime length = trackLength(video); length.isValid()) return length;
        // A container that states only its own duration (Matroska): from the picture's start to the file's end.
        if (containerKnows && video->start_time != AV_NOPTS_VALUE && input->start_time != AV_NOPTS_VALUE) {
            const int64_t start = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
            // All in microseconds: a container starting at 0 and lasting 10 s, with a picture from
            // 1 s, gives 9000000, or 9 s.
            const int64_t length = input->start_time + input->duration - start;
            if (length > 0) return {length, AV_TIME_BASE};
        }
    } else if (sound.isValid()) {
        return sound;
    }
    // Also reached by a picture whose own length is unknown; its sound tracks are not consulted
    // then.
    return containerKnows ? MediaTime(input->duration, AV_TIME_BASE) : MediaTime::zero();
}

}  // namespace dorvik::clip_length
