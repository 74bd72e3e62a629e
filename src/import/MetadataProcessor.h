#pragma once
// Reads the media facts of one clip and makes sure its thumbnail exists in a cache folder. Never fails:
// every step that cannot be done leaves its own facts empty.
#include "model/MediaFacts.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace dorvik {

class MediaAsset;

namespace MetadataProcessor {

using Outcome = MediaFacts;

inline constexpr int kThumbnailMaxWidth = 480;
inline constexpr int kThumbnailMaxHeight = 270;
inline constexpr double kThumbnailQuality = 0.8;

// Probes on a worker thread.
QCoro::Task<Outcome> process(std::string clipId, std::filesystem::path source, std::filesystem::path cacheRoot);
// Something else to read from the opened file (a log-format guess), called on the processing thread.
using Inspect = std::function<void(const MediaAsset& asset)>;
// The same on the calling thread, opening the file once for the facts, `alsoInspect` and the thumbnail.
Outcome processBlocking(const std::string& clipId, const std::filesystem::path& source,
                        const std::filesystem::path& cacheRoot, const Inspect& alsoInspect = {});

// The value truncated toward zero when it is finite and 1 ≤ value ≤ bound; else nothing.
std::optional<int64_t> boundedInt(double value, double bound);
// Where the thumbnail is taken: max(0, min(0.1 × duration, duration − 0.1)) seconds.
double thumbnailTime(double durationSeconds);
// "thumbnails/<id>.jpg" under the cache root, writing it when no file is there; nothing when it cannot.
std::optional<std::string> makeThumbnail(const MediaAsset& asset, const std::string& clipId,
                                         const std::filesystem::path& cacheRoot, double durationSeconds);

}  // namespace MetadataProcessor

}  // namespace dorvik
