#include "platform/media/PictureTally.h"

#include <algorithm>
#include <iterator>

namespace dorvik {

PictureTally::PictureTally(const AVStream* stream, int64_t first, int64_t end, bool decoded, bool gapsArePictures,
                           ClockRestarts restarts)
    : first_(first), end_(end), decoded_(decoded), gapsArePictures_(gapsArePictures), restarts_(std::move(restarts)) {
    // The slower of the stated rates is the picture's: a field-coded stream may state its field rate as well.
    AVRational rate{0, 1};
    for (const AVRational r : {stream->avg_frame_rate, stream->r_frame_rate})
        if (r.num > 0 && r.den > 0 && (rate.num == 0 || av_cmp_q(r, rate) < 0)) rate = r;
    if (rate.num > 0) {
        apart_ = av_rescale_q(3, av_mul_q(av_inv_q(rate), AVRational{1, 4}), stream->time_base);
        length_ = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    }
}

void PictureTally::held(const AVPacket* packet) {
    keyed_ = keyed_ || (packet->flags & AV_PKT_FLAG_KEY);
    const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (start != AV_NOPTS_VALUE && start >= end_) continues_ = true;
    if (restarts_ && start != AV_NOPTS_VALUE && packet->pos >= 0) bytes_.emplace(start, packet->pos);
    if (!inRange(start)) return;
    (keyed_ ? held_ : undecodable_).push_back(start);
}

void PictureTally::heldUndecodable(int64_t start) {
    if (inRange(start)) undecodable_.push_back(start);
}

void PictureTally::gave(int64_t start) {
    if (start != AV_NOPTS_VALUE && (firstGiven_ == AV_NOPTS_VALUE || start < firstGiven_)) firstGiven_ = start;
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

int64_t PictureTally::byteOf(int64_t start) const {
    const auto at = bytes_.lower_bound(start - std::max<int64_t>(apart_, 1) + 1);
    return at != bytes_.end() && samePicture(at->first, start) ? at->second : -1;
}

bool PictureTally::restartsBetween(int64_t before, int64_t after) const {
    if (!restarts_) return false;
    const int64_t from = byteOf(before), to = byteOf(after);
    return from >= 0 && to >= 0 && restarts_(std::min(from, to), std::max(from, to));
}

std::vector<int64_t> PictureTally::lost(const std::vector<int64_t>& held) const {
    std::vector<int64_t> missing;
    if (length_ <= 0) return missing;
    // The `n` pictures of a gap from `from` that lasts `gap`, spread evenly.
    const auto spread = [&](int64_t from, int64_t gap, int64_t n, int64_t parts) {
        for (int64_t k = 0; k < n; ++k) missing.push_back(from + gap * (k + parts - n) / parts);
    };
    for (std::size_t i = 1; i < held.size(); ++i) {
        const int64_t gap = held[i] - held[i - 1];
        const int64_t n = (gap + length_ / 2) / length_ - 1;  // whole pictures that fit between the two
        if (gap >= length_ + length_ / 2 && !restartsBetween(held[i - 1], held[i])) spread(held[i - 1], gap, n, n + 1);
    }
    if (end_ == INT64_MAX) return missing;
    // A range's own edges: it starts with a picture (or where one was lost), and ends where the next one starts. The
    // pictures either side of an edge's gap are the last read before the range and the first read after it.
    const int64_t next = !held.empty() ? held.front() : (continues_ ? end_ : first_);
    const auto before = bytes_.lower_bound(first_);
    const bool leadRestarts = before != bytes_.begin() && restartsBetween(std::prev(before)->first, next);
    if (const int64_t gap = next - first_; gap >= apart_ && !leadRestarts) {
        const int64_t n = (gap + length_ / 2) / length_;
        spread(first_, gap, n, n);
    }
    const auto after = bytes_.lower_bound(end_);
    const bool tailRestarts = !held.empty() && after != bytes_.end() && restartsBetween(held.back(), after->first);
    if (const int64_t gap = held.empty() ? 0 : end_ - held.back();
        continues_ && gap >= length_ + length_ / 2 && !tailRestarts) {
        const int64_t n = (gap + length_ / 2) / length_ - 1;
        spread(held.back(), gap, n, n + 1);
    }
    return missing;
}

std::optional<std::string> PictureTally::check(const std::string& file, bool whole) const {
    std::vector<int64_t> all = held_;
    all.insert(all.end(), undecodable_.begin(), undecodable_.end());
    std::vector<int64_t> holds = pictures(all);
    if (gapsArePictures_) {
        const std::vector<int64_t> gone = lost(holds);
        holds.insert(holds.end(), gone.begin(), gone.end());
        std::sort(holds.begin(), holds.end());
    }
    const std::vector<int64_t> given = pictures(gave_), beforeKey = pictures(undecodable_);
    // Copied pictures the decoder was given the packets of but gave nothing for, before the first it gave.
    std::vector<int64_t> notGiven;
    if (!decoded_ && decodedUntil_ != AV_NOPTS_VALUE)
        for (const int64_t start : pictures(held_))
            if (start < decodedUntil_ && !samePicture(start, decodedUntil_) && !within(start, given))
                notGiven.push_back(start);
    const auto without = [&](const std::vector<int64_t>& from) {
        std::vector<int64_t> kept;
        for (const int64_t start : from)
            if (!within(start, notGiven)) kept.push_back(start);
        return kept;
    };
    const std::vector<int64_t> output = without(pictures(got_));
    const std::vector<int64_t> decodable = decoded_ ? given : without(pictures(held_));
    std::vector<int64_t> missing;
    for (const int64_t start : holds)
        if (!within(start, output)) missing.push_back(start);
    if (missing.empty()) return std::nullopt;

    // Left out as they come before the first keyframe: read before it, or shown before the first picture the decoder
    // gave, in the range or not (the leading pictures of an open group refer to the group before, which the file
    // lacks). Any other is damaged or lost.
    std::size_t before = 0;
    for (const int64_t start : missing)
        if (within(start, beforeKey) || firstGiven_ == AV_NOPTS_VALUE || start < firstGiven_) ++before;
    const auto count = [](std::size_t n) { return std::to_string(n); };
    const std::string pictures = " pictures of " + file + (whole ? "" : " in this range");
    const std::string early = "its pictures before the first keyframe";
    const std::size_t later = missing.size() - before;
    std::string why;
    if (later == 0)
        why = early + " cannot be decoded";
    else if (before == 0)
        why = later == 1 ? "it cannot be decoded" : "they cannot be decoded";
    else
        why = early + " and " + count(later) + (later == 1 ? " later picture" : " later pictures") + " cannot be decoded";
    const bool lacksDecodable =
        std::any_of(decodable.begin(), decodable.end(), [&](int64_t start) { return !within(start, output); });
    if (output.empty() || lacksDecodable) {
        // The output lacks a picture a decoder gives, or holds none at all.
        std::string text = "Only " + count(output.size()) + " of the " + count(holds.size()) + pictures + " could be exported";
        if (!lacksDecodable) text += ": " + why;
        throw MediaError(MediaError::Kind::decodeFailed, text + ".");
    }
    return count(missing.size()) + " of the " + count(holds.size()) + pictures + (missing.size() == 1 ? " was" : " were") +
           " left out: " + why + ".";
}

}  // namespace dorvik
