#include "platform/media/Timecode.h"

#include "platform/Log.h"
#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/timecode.h>
}

#include <algorithm>
#include <limits>

namespace dorvik::timecode {

namespace {

// In points are kept in steps of 1/600 s, so a picture that starts up to half a step after one is the picture the
// in point was set on.
constexpr int64_t kInPointToleranceUs = 1'000'000 / 1200;

bool valid(AVRational rate) { return rate.num > 0 && rate.den > 0; }

const AVStream* firstVideo(const AVFormatContext* source) {
    for (unsigned i = 0; i < source->nb_streams; ++i)
        if (source->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ff::isMediaTrack(source->streams[i]))
            return source->streams[i];
    return nullptr;
}

const char* tag(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "timecode", nullptr, 0);
    return entry ? entry->value : nullptr;
}

std::optional<AVTimecode> parsed(const std::string& text, AVRational rate) {
    AVTimecode tc{};
    if (av_timecode_init_from_string(&tc, rate, text.c_str(), nullptr) < 0) return std::nullopt;
    return tc;
}

}  // namespace

std::optional<std::string> heldAt(std::string_view timecode, int rateNum, int rateDen) {
    if (rateNum <= 0 || rateDen <= 0) return std::nullopt;
    const AVRational rate{rateNum, rateDen};
    std::string text(timecode);
    if (parsed(text, rate)) return text;
    // Only 29.97 and 59.94 (and their multiples) drop labels: elsewhere the frames' separator says nothing.
    const std::size_t separator = text.find_last_of(";.,");
    if (separator == std::string::npos || separator + 1 >= text.size()) return std::nullopt;
    text[separator] = ':';
    std::optional<AVTimecode> tc = parsed(text, rate);
    if (!tc) return std::nullopt;
    char buf[AV_TIMECODE_STR_SIZE];
    return std::string(av_timecode_make_string(&*tc, buf, 0));
}

std::optional<std::string> advanced(std::string_view timecode, int rateNum, int rateDen, int64_t frames) {
    if (rateNum <= 0 || rateDen <= 0) return std::nullopt;
    AVTimecode tc{};
    const std::string text(timecode);
    if (av_timecode_init_from_string(&tc, AVRational{rateNum, rateDen}, text.c_str(), nullptr) < 0)
        return std::nullopt;
    tc.flags |= AV_TIMECODE_FLAG_24HOURSMAX;
    // A day of pictures at most: the label wraps at 24 hours anyway, and the count stays inside an int.
    const int64_t day = int64_t(tc.fps) * 86400;
    const int64_t moved = ((frames % day) + day) % day;
    char buf[AV_TIMECODE_STR_SIZE];
    return std::string(av_timecode_make_string(&tc, buf, static_cast<int>(moved)));
}

void carryOver(const AVFormatContext* source, AVFormatContext* output, std::optional<int64_t> inPointUs) {
    const AVStream* video = firstVideo(source);
    const char* value = tag(source->metadata);
    AVRational rate{0, 1};
    // A timecode track counts at its own rate, which its stream states.
    for (unsigned i = 0; !value && i < source->nb_streams; ++i) {
        const AVStream* st = source->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_DATA && (value = tag(st->metadata))) rate = st->avg_frame_rate;
    }
    if (!value && video) value = tag(video->metadata);
    if (!valid(rate) && video) rate = valid(video->avg_frame_rate) ? video->avg_frame_rate : video->r_frame_rate;

    std::optional<std::string> stamped;
    const std::optional<std::string> held = value && valid(rate) ? heldAt(value, rate.num, rate.den) : std::nullopt;
    if (value && !valid(rate) && !inPointUs) {
        stamped = value;
    } else if (held && !inPointUs) {
        stamped = held;
    } else if (held) {
        // The timecode names the first picture; the output starts at the picture showing at the in point.
        int64_t startUs = source->start_time != AV_NOPTS_VALUE ? source->start_time : 0;
        if (video && video->start_time != AV_NOPTS_VALUE)
            startUs = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
        const int64_t offsetUs = std::max<int64_t>(0, *inPointUs - startUs) + kInPointToleranceUs;
        const int64_t frames = av_rescale_rnd(offsetUs, rate.num, int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_DOWN);
        stamped = advanced(*held, rate.num, rate.den, frames);
    }
    if (value && !held && valid(rate))
        DORVIK_LOG_WARNING("Timecode") << "The source's timecode" << value << "is no timecode at" << rate.num << "/"
                                       << rate.den << "pictures a second; the output carries none.";
    av_dict_set(&output->metadata, "timecode", stamped ? stamped->c_str() : nullptr, 0);
}

}  // namespace dorvik::timecode
