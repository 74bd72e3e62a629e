/*
 * Probes one clip through MetadataProcessor and copies the facts it returns into the store's own
 * outcome type.
 */
#include "store/MetadataProbeService.h"

#include "import/MetadataProcessor.h"

namespace dorvik {

QCoro::Task<MetadataProbeService::Outcome> MetadataProbeService::process(std::string videoId,
                                                                         std::filesystem::path source,
                                                                         std::filesystem::path cacheFolder) {
    Outcome out;
    // Set before the try and by copy: videoId is moved away below, and a caller must be able to
    // match even an outcome without facts to its clip.
    out.videoId = videoId;
    try {
        const MetadataProcessor::Outcome facts =
            co_await MetadataProcessor::process(std::move(videoId), std::move(source), std::move(cacheFolder));
        // Copied once the processor has returned, so a throw from it leaves all the facts at their
        // defaults.
        out.durationSeconds = facts.durationSeconds;
        out.width = facts.width;
        out.height = facts.height;
        out.fps = facts.fps;
        out.codec = facts.codec;
        out.audioCodec = facts.audioCodec;
        out.bitRateBps = facts.bitRateBps;
        out.thumbnailRelativePath = facts.thumbnailRelativePath;
    } catch (const std::exception&) {
        // The probe never fails: whatever went wrong leaves the clip without facts (duration 0).
    }
    co_return out;
}

}  // namespace dorvik
