#pragma once
// Private to the media layer: the pictures of an export's range that the source holds and those its output got,
// so that an output with pictures missing never passes for whole.
//
// A picture counts by the time it starts, in the picture stream's ticks. Starts closer together than three quarters
// of a picture at the stream's slower stated rate count once, on both sides alike: the two fields of a field-coded
// picture, which transport streams may carry as packets of their own, are one picture decoded.
#include "platform/media/FFmpeg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvik {

class PictureTally {
public:
    // Counts the pictures of `stream` that start in [first, end) of its ticks; `end` INT64_MAX: to the end.
    PictureTally(const AVStream* stream, int64_t first, int64_t end);

    // A packet of the source's picture stream, as it is read. Packets before the first keyframe read are kept apart:
    // they cannot be decoded.
    void held(const AVPacket* packet);
    // A picture of the range that cannot be decoded, left out before any packet was read.
    void heldUndecodable(int64_t start);
    // A picture (packet or decoded picture) the output got.
    void got(int64_t start);

    // Throws MediaError(decodeFailed) naming `file` when the output got fewer of the range's pictures than the source
    // holds.
    void check(const std::string& file, bool whole) const;

private:
    bool inRange(int64_t start) const { return start != AV_NOPTS_VALUE && start >= first_ && start < end_; }
    int64_t count(std::vector<int64_t> starts) const;

    int64_t first_, end_;
    int64_t apart_ = 0;  // 3/4 of a picture at the slower stated rate: closer starts are one picture
    bool keyed_ = false;
    std::vector<int64_t> held_, undecodable_, got_;
};

}  // namespace dorvik
