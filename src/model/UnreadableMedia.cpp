#include "model/UnreadableMedia.h"

#include <cmath>

namespace dorvik::unreadable_media {

namespace {
bool noMedia(double durationSeconds, const std::optional<std::string>& codec,
             const std::optional<std::string>& audioCodec) {
    return !(std::isfinite(durationSeconds) && durationSeconds > 0) && !codec && !audioCodec;
}
}  // namespace

bool isUnreadable(const MediaFacts& facts) { return noMedia(facts.durationSeconds, facts.codec, facts.audioCodec); }

bool isUnreadable(const VideoItem& clip) {
    return clip.detectedLogFormat.has_value() && noMedia(clip.durationSeconds, clip.codec, clip.audioCodec);
}

}  // namespace dorvik::unreadable_media
