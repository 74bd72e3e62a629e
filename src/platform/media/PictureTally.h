#pragma once
// Private to the media layer: the pictures of an export's range that the source holds, those a decoder gives of them
// and those its output got, so that an output never passes for whole with a picture missing that could be had, and
// says which it had to leave out.
//
// A picture counts by the time it starts, in the picture stream's ticks. Starts closer together than three quarters
// of a picture at the stream's slower stated rate count once, on all sides alike: the two fields of a field-coded
// picture, which transport streams may carry as packets of their own, are one picture decoded.
#include "platform/media/FFmpeg.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class PictureTally {
public:
    // Counts the pictures of `stream` that start in [first, end) of its ticks; `end` INT64_MAX: to the end. `decoded`:
    // the export decodes the pictures and says which it got (gave()); otherwise it copies them unchanged, and every
    // packet from the first keyframe on stands for a picture a decoder gives.
    PictureTally(const AVStream* stream, int64_t first, int64_t end, bool decoded);

    // A packet of the source's picture stream, as it is read. Packets before the first keyframe read are kept apart:
    // they cannot be decoded.
    void held(const AVPacket* packet);
    // A picture of the range that cannot be decoded, left out before any packet was read.
    void heldUndecodable(int64_t start);
    // A picture the decoder gave.
    void gave(int64_t start);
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

    int64_t first_, end_;
    int64_t apart_ = 0;  // 3/4 of a picture at the slower stated rate: closer starts are one picture
    bool decoded_;
    bool keyed_ = false;
    std::vector<int64_t> held_, undecodable_, gave_, got_;
};

}  // namespace dorvik
