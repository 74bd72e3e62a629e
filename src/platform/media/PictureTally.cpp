#include "platform/media/PictureTally.h"

#include <algorithm>
#include <iterator>

namespace dorvik {

PictureTally::PictureTally(const AVStream* stream, int64_t first, int64_t end, bool decoded)
    : first_(first), end_(end), decoded_(decoded) {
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

void PictureTally::gave(int64_t start) {
    if (inRange(start)) gave_.push_back(start);
}

void PictureTally::got(int64_t start) {
    if (inRange(start)) got_.push_back(start);
}

std::vector<int64_t> PictureTally::pictures(std::vector<int64_t> starts) const {
    std::sort(starts.begin(), starts.end());
    std::vector<int64_t> kept;
    for (const int64_t start : starts)
        if (kept.empty() || start - kept.back() >= std::max<int64_t>(apart_, 1)) kept.push_back(start);
    return kept;
}

bool PictureTally::within(int64_t start, const std::vector<int64_t>& among) const {
    // `among` is sorted: the nearest starts lie on either side of where `start` would go.
    const auto at = std::lower_bound(among.begin(), among.end(), start);
    const auto near = [&](auto it) { return std::max(*it - start, start - *it) < std::max<int64_t>(apart_, 1); };
    return (at != among.end() && near(at)) || (at != among.begin() && near(std::prev(at)));
}

std::optional<std::string> PictureTally::check(const std::string& file, bool whole) const {
    std::vector<int64_t> all = held_;
    all.insert(all.end(), undecodable_.begin(), undecodable_.end());
    const std::vector<int64_t> holds = pictures(all), output = pictures(got_);
    const std::vector<int64_t> decodable = pictures(decoded_ ? gave_ : held_), beforeKey = pictures(undecodable_);
    std::vector<int64_t> missing;
    for (const int64_t start : holds)
        if (!within(start, output)) missing.push_back(start);
    if (missing.empty()) return std::nullopt;

    // Left out as they come before the first keyframe: read before it, or shown before the first picture decoded
    // (the leading pictures of an open group refer to the group before, which the file lacks).
    std::size_t before = 0;
    for (const int64_t start : missing)
        if (within(start, beforeKey) || decodable.empty() || start < decodable.front()) ++before;
    const auto count = [](std::size_t n) { return std::to_string(n); };
    const std::string pictures = " pictures of " + file + (whole ? "" : " in this range");
    const std::string early = "its pictures before the first keyframe";
    const bool lacksDecodable =
        std::any_of(decodable.begin(), decodable.end(), [&](int64_t start) { return !within(start, output); });
    if (output.empty() || lacksDecodable) {
        // The output lacks a picture a decoder gives, or holds none at all.
        std::string text = "Only " + count(output.size()) + " of the " + count(holds.size()) + pictures + " could be exported";
        if (!lacksDecodable && before == missing.size()) text += ": " + early + " cannot be decoded";
        throw MediaError(MediaError::Kind::decodeFailed, text + ".");
    }
    const std::size_t later = missing.size() - before;
    std::string why;
    if (later == 0)
        why = early + " cannot be decoded";
    else if (before == 0)
        why = later == 1 ? "it cannot be decoded" : "they cannot be decoded";
    else
        why = early + " and " + count(later) + (later == 1 ? " later picture" : " later pictures") + " cannot be decoded";
    return count(missing.size()) + " of the " + count(holds.size()) + pictures + (missing.size() == 1 ? " was" : " were") +
           " left out: " + why + ".";
}

}  // namespace dorvik
