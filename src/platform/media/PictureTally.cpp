#include "platform/media/PictureTally.h"

#include <algorithm>

namespace dorvik {

PictureTally::PictureTally(const AVStream* stream, int64_t first, int64_t end) : first_(first), end_(end) {
    // The slower of the stated rates is the picture's: a field-coded stream may state its field rate as well.
    AVRational rate{0, 1};
    for (const AVRational r : {stream->avg_frame_rate, stream->r_frame_rate})
        if (r.num > 0 && r.den > 0 && (rate.num == 0 || av_cmp_q(r, rate) < 0)) rate = r;
    if (rate.num > 0) apart_ = av_rescale_q(3, av_mul_q(av_inv_q(rate), AVRational{1, 4}), stream->time_base);
}

void PictureTally::held(const AVPacket* packet) {
    keyed_ = keyed_ || (packet->flags & AV_PKT_FLAG_KEY);
    const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (!inRange(start)) return;
    (keyed_ ? held_ : undecodable_).push_back(start);
}

void PictureTally::heldUndecodable(int64_t start) {
    if (inRange(start)) undecodable_.push_back(start);
}

void PictureTally::got(int64_t start) {
    if (inRange(start)) got_.push_back(start);
}

int64_t PictureTally::count(std::vector<int64_t> starts) const {
    std::sort(starts.begin(), starts.end());
    int64_t pictures = 0, last = 0;
    for (const int64_t start : starts) {
        if (pictures > 0 && start - last < apart_) continue;
        ++pictures;
        last = start;
    }
    return pictures;
}

void PictureTally::check(const std::string& file, bool whole) const {
    std::vector<int64_t> all = held_;
    all.insert(all.end(), undecodable_.begin(), undecodable_.end());
    const int64_t holds = count(all), output = count(got_);
    if (output >= holds) return;
    std::string text = "Only " + std::to_string(output) + " of the " + std::to_string(holds) + " pictures of " + file +
                       (whole ? "" : " in this range") + " could be exported";
    // Every picture missing lies before the stream's first keyframe.
    if (!undecodable_.empty() && holds - output <= count(undecodable_))
        text += ": its pictures before the first keyframe cannot be decoded";
    throw MediaError(MediaError::Kind::decodeFailed, text + ".");
}

}  // namespace dorvik
