#pragma once
// The media facts of one clip as a probe reads them, with the thumbnail it wrote. Values the probe did
// not find are absent.
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

struct MediaFacts {
    std::string videoId;
    double durationSeconds = 0;
    std::optional<int64_t> width;   // stored size, before the preferred transform
    std::optional<int64_t> height;
    std::optional<double> fps;
    std::optional<std::string> codec;       // four-character code of the first video track
    std::optional<std::string> audioCodec;  // the same for the first audio track ("aac " keeps its blank)
    std::optional<int64_t> bitRateBps;
    std::optional<std::string> thumbnailRelativePath;  // "thumbnails/<id>.jpg", relative to the cache root
    friend bool operator==(const MediaFacts&, const MediaFacts&) = default;
};

}  // namespace dorvik
