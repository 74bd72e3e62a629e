#pragma once
// Private to the media layer: the keyframes of one video stream that reading has met, learnt as it goes. A
// transport stream has no index, and the one FFmpeg builds while it searches one counts every packet it met as a
// keyframe; a seek by decoding time lands wherever the last packet before the time lies. With what is learnt here
// a seek goes straight to the keyframe it needs, and knows when no later one can serve.
//
// Times are the stream's ticks: a keyframe's picture time (`pts`, where decoding from it starts showing) and its
// decoding time (`dts`, what the file is sought by).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace dorvik {

class KeyframeMap {
public:
    struct Keyframe {
        int64_t pts = 0;
        int64_t dts = 0;
    };

    // `limit`: the most keyframes kept; past it the map starts over (hours of one-frame groups of pictures).
    explicit KeyframeMap(size_t limit = size_t{1} << 16) : limit_(limit) {}

    // A keyframe read. `after`: the picture time of the keyframe read before it with nothing skipped in between,
    // which makes this one that keyframe's successor in the stream.
    void note(const Keyframe& key, std::optional<int64_t> after);
    // The stream ended after the keyframe at `pts` with no other keyframe read since.
    void noteEnd(int64_t pts);
    // The keyframe at `pts` is the stream's first one: reading from the file's start met no other before it.
    void noteFirst(int64_t pts) { first_ = pts; }

    // The last keyframe known whose picture starts at or before `ts`; `sure` tells whether it is the last such in
    // the stream (what follows it in the stream is known).
    std::optional<Keyframe> before(int64_t ts, bool* sure = nullptr) const;
    // The picture time of the stream's first keyframe, once known.
    std::optional<int64_t> first() const { return first_; }
    // The longest known stretch of decoding time from one keyframe to the next; 0 before two are known in turn.
    int64_t longestGroup() const { return longest_; }

private:
    struct Entry {
        int64_t dts = 0;
        bool nextKnown = false;  // the next entry (or the end, when none follows) is the stream's next keyframe
    };
    size_t limit_;
    std::map<int64_t, Entry> keys_;  // by picture time
    std::optional<int64_t> first_;
    int64_t longest_ = 0;
};

}  // namespace dorvik
