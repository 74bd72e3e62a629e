#include "platform/media/ShownFrame.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dorvik::shown_frame {

namespace {

constexpr int32_t kSteps = MediaTime::kDefaultTimescale;

MediaTime step(int64_t k) { return {k, kSteps}; }

// One picture's length at the stream's stated rate, in its ticks; 0 when it states none.
int64_t nominalLength(const AVStream* st) {
    const AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return 0;
    return av_rescale_q(1, av_inv_q(rate), st->time_base);
}

// Where the last picture, starting at `start`, ends: where its packet or the stream says (the earlier of the two),
// else one picture's length at the stated rate.
int64_t pictureEnd(const AVStream* st, int64_t start, int64_t packetEnd) {
    int64_t end = packetEnd;
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && origin + st->duration > start)
        end = end == AV_NOPTS_VALUE ? origin + st->duration : std::min(end, origin + st->duration);
    return end != AV_NOPTS_VALUE ? end : start + nominalLength(st);
}

// Where a picture starting at `start` ends, `packetEnd` being where its packet says (AV_NOPTS_VALUE: unknown): there,
// else one picture's length at the stated rate later; AV_NOPTS_VALUE when neither is known.
int64_t spanEnd(const AVStream* st, int64_t start, int64_t packetEnd) {
    if (packetEnd != AV_NOPTS_VALUE && packetEnd > start) return packetEnd;
    const int64_t length = nominalLength(st);
    return length > 0 ? start + length : AV_NOPTS_VALUE;
}

// Whether `time` lies past the end of the picture before it, in a gap where a picture a transport stream lost would
// be: such a stream gives no packet at all for it, and the picture before is not the one shown there.
bool inGap(const AVFormatContext* input, const AVStream* st, const KeyframeReader& at, int64_t time) {
    if (!(input->iformat->flags & AVFMT_TS_DISCONT) || at.shownStart() == AV_NOPTS_VALUE || at.shownStart() >= time)
        return false;
    const int64_t end = spanEnd(st, at.shownStart(), at.shownEnd());
    return end != AV_NOPTS_VALUE && end <= time;
}

}  // namespace

int64_t tick(MediaTime time, AVRational tb) { return ff::fromMediaTime(time, tb); }

MediaTime firstTimeShowing(int64_t start, AVRational tb) {
    int64_t k = av_rescale_q_rnd(start, tb, AVRational{1, kSteps}, AV_ROUND_DOWN) - 1;
    while (tick(step(k), tb) < start) ++k;
    return step(k);
}

MediaTime lastTimeBefore(int64_t start, AVRational tb) {
    int64_t k = av_rescale_q_rnd(start, tb, AVRational{1, kSteps}, AV_ROUND_UP) + 1;
    while (k > 0 && tick(step(k), tb) >= start) --k;
    return step(k);
}

int timingStream(const AVFormatContext* input) {
    int audio = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        if (!ff::isMediaTrack(st)) continue;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return static_cast<int>(i);
        if (audio < 0) audio = static_cast<int>(i);
    }
    return audio;
}

Trim trim(AVFormatContext* input, const MediaTimeRange& range, int64_t containerStartUs) {
    const MediaTime in = std::max(range.start, MediaTime::zero());
    const MediaTime out = range.end();
    const int stream = timingStream(input);
    if (stream < 0) {
        const int64_t from = av_rescale_q(in.value, AVRational{1, in.timescale}, AV_TIME_BASE_Q);
        const int64_t to = av_rescale_q(out.value, AVRational{1, out.timescale}, AV_TIME_BASE_Q);
        return {from, to - from, KeyframeReader(input)};
    }
    const AVStream* st = input->streams[stream];
    const AVRational tb = st->time_base;
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t inTick = origin + tick(in, tb);
    const int64_t outTick = origin + tick(out, tb);
    int64_t first = inTick, last = outTick;
    std::optional<KeyframeReader> reader;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        {
            const KeyframeReader atOut(input, stream, outTick);
            if (atOut.shownStart() != AV_NOPTS_VALUE && !inGap(input, st, atOut, outTick)) {
                last = atOut.shownStart();
                if (!atOut.continuesAfter()) {
                    // The last picture: kept when the out point lies at its end, as a whole clip's length does.
                    const int64_t end = pictureEnd(st, last, atOut.shownEnd());
                    if (end <= last || out.seconds() + 0.5 / kSteps >= static_cast<double>(end - origin) * av_q2d(tb) - 1e-9)
                        last = outTick;
                }
            }
        }
        reader.emplace(input, stream, inTick);
        if (reader->shownStart() != AV_NOPTS_VALUE && !inGap(input, st, *reader, inTick)) first = reader->shownStart();
        // A range inside one picture: that picture, for as long as the range lasts.
        if (last <= first) last = first + std::max<int64_t>(1, outTick - inTick);
    } else {
        reader.emplace(input, stream, inTick);
    }
    const int64_t firstUs = av_rescale_q(first, tb, AV_TIME_BASE_Q);
    const int64_t lastUs = av_rescale_q(last, tb, AV_TIME_BASE_Q);
    return {firstUs - containerStartUs, lastUs - firstUs, std::move(*reader)};
}

}  // namespace dorvik::shown_frame
