#pragma once
// Private to the media layer: the pictures of an export's range that the source holds, those a decoder gives of them
// and those its output got, so that an output never passes for whole with a picture missing that could be had, and
// says which it had to leave out.
//
// A picture counts by the time it starts, in the picture stream's ticks. Starts closer together than three quarters
// of a picture at the stream's slower stated rate count once, on all sides alike: the two fields of a field-coded
// picture, which transport streams may carry as packets of their own, are one picture decoded.
//
// A stream read without an index (a transport stream) gives no packet at all for a picture whose packets were
// damaged: where its picture times leave a gap of whole pictures at its stated rate inside the range (at its edges
// too), those pictures count as held and left out, however long the gap, unless the stream's clock starts anew
// there.
#include "platform/media/FFmpeg.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class PictureTally {
public:
    // Whether the stream's clock starts anew between the packets that begin at two byte positions (the first the
    // lower).
    using ClockRestarts = std::function<bool(int64_t fromByte, int64_t toByte)>;

    // Counts the pictures of `stream` that start in [first, end) of its ticks; `end` INT64_MAX: to the end. `decoded`:
    // the export decodes the pictures and says which it got (gave()); otherwise it copies them unchanged, and every
    // packet from the first keyframe on stands for a picture a decoder gives.
    // `gapsArePictures`: the stream is read without an index, and a gap in its picture times is pictures lost, save
    // where `restarts` says the clock starts anew between the pictures either side of it.
    PictureTally(const AVStream* stream, int64_t first, int64_t end, bool decoded, bool gapsArePictures = false,
                 ClockRestarts restarts = {});

    // A packet of the source's picture stream, as it is read. Packets before the first keyframe read are kept apart:
    // they cannot be decoded.
    void held(const AVPacket* packet);
    // A picture of the range that cannot be decoded, left out before any packet was read.
    void heldUndecodable(int64_t start);
    // A picture the decoder gave, in the range or not.
    void gave(int64_t start);
    // Copied pictures: the packets were decoded up to the first picture of the range the decoder gave, which starts at
    // `until` (INT64_MAX: it gave none). Those of the range before it that it did not give cannot be decoded.
    void decodedUntil(int64_t until) { decodedUntil_ = until; }
    // Whether pictures starting at `a` and `b` are one.
    bool samePicture(int64_t a, int64_t b) const { return std::max(a - b, b - a) < std::max<int64_t>(apart_, 1); }
    // A picture (packet or decoded picture) the output got.
    void got(int64_t start);

    // Throws MediaError(decodeFailed) naming `file` when the output lacks a picture a decoder gives, or got none of a
    // range that holds some. Otherwise the sentence that says how many pictures were left out and why, or none when
    // the output holds them all. `whole`: the range is the whole file.
    std::optional<std::string> check(const std::string& file, bool whole) const;

private:
    bool inRange(int64_t start) const { return start != AV_NOPTS_VALUE && start >= first_ && start < end_; }
    // The pictures of `starts`, one for each run of starts closer than a picture.
    std::vector<int64_t> pictures(std::vector<int64_t> starts) const;
    // Whether a picture of `among` starts with the one at `start`.
    bool within(int64_t start, const std::vector<int64_t>& among) const;
    // The pictures of the range that gaps between the sorted picture starts `held` leave out.
    std::vector<int64_t> lost(const std::vector<int64_t>& held) const;
    // Whether the clock starts anew between the pictures starting at `before` and `after`.
    bool restartsBetween(int64_t before, int64_t after) const;
    // Where the packet of the picture starting at `start` begins in the file; -1 when unknown.
    int64_t byteOf(int64_t start) const;

    int64_t first_, end_;
    int64_t apart_ = 0;   // 3/4 of a picture at the slower stated rate: closer starts are one picture
    int64_t length_ = 0;  // one picture at that rate
    bool decoded_, gapsArePictures_;
    ClockRestarts restarts_;
    std::map<int64_t, int64_t> bytes_;  // where each picture packet read begins, by its start, in the range or not
    bool keyed_ = false;
    bool continues_ = false;  // a packet starts at or after the end
    int64_t firstGiven_ = AV_NOPTS_VALUE;  // the first picture the decoder gave, in the range or not
    int64_t decodedUntil_ = AV_NOPTS_VALUE;
    std::vector<int64_t> held_, undecodable_, gave_, got_;
};

}  // namespace dorvik
