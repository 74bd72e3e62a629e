#include "import/MetadataProbeService.h"

#include "import/MetadataProcessor.h"

namespace dorvik {

QCoro::Task<MetadataProbeService::Outcome> MetadataProbeService::process(std::string videoId,
                                                                         std::filesystem::path source,
                                                                         std::filesystem::path cacheFolder) {
    Outcome out;
    out.videoId = videoId;
    try {
        out = co_await MetadataProcessor::process(std::move(videoId), std::move(source), std::move(cacheFolder));
    } catch (const std::exception&) {
        // The probe never fails: whatever went wrong leaves the clip without facts (duration 0).
    }
    co_return out;
}

}  // namespace dorvik
