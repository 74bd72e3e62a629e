#include "platform/media/KeyframeMap.h"

#include <iterator>

namespace dorvik {

void KeyframeMap::note(const Keyframe& key, std::optional<int64_t> after) {
    if (keys_.size() >= limit_ && !keys_.count(key.pts)) {
        keys_.clear();
        after.reset();
    }
    auto [it, added] = keys_.try_emplace(key.pts, Entry{key.dts, false});
    if (!added) it->second.dts = key.dts;
    if (!after || *after >= key.pts) return;
    const auto prev = keys_.find(*after);
    // Read straight on from the one before: no keyframe lies between, whatever an earlier reading left there.
    if (prev == keys_.end() || std::next(prev) != it) return;
    prev->second.nextKnown = true;
    if (key.dts > prev->second.dts && key.dts - prev->second.dts > longest_) longest_ = key.dts - prev->second.dts;
}

void KeyframeMap::noteEnd(int64_t pts) {
    const auto it = keys_.find(pts);
    if (it != keys_.end() && std::next(it) == keys_.end()) it->second.nextKnown = true;
}

std::optional<KeyframeMap::Keyframe> KeyframeMap::before(int64_t ts, bool* sure) const {
    if (sure) *sure = false;
    auto it = keys_.upper_bound(ts);
    if (it == keys_.begin()) return std::nullopt;
    --it;
    // The entry after it starts after `ts`: sure when that is the stream's next keyframe, or none follows.
    if (sure) *sure = it->second.nextKnown;
    return Keyframe{it->first, it->second.dts};
}

}  // namespace dorvik
