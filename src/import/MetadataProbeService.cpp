#include "import/MetadataProbeService.h"

#include "import/MetadataProcessor.h"
#include "model/DetectedLogFormat.h"
#include "platform/Background.h"

#include <optional>

namespace dorvik {

using Guess = ProjectStoreServices::LogFormatDetection::Guess;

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

QCoro::Task<MetadataProbeService::Reading> MetadataProbeService::read(
    std::string videoId, std::filesystem::path source, std::filesystem::path cacheFolder,
    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection) {
    Reading out{{}, {DetectedLogFormat::unknown, 0.0}};
    out.facts.videoId = videoId;
    std::optional<Guess> judged;  // written on the worker, read here once it has finished
    auto job = [&judged, videoId, source, cacheFolder, detection] {
        const MetadataProcessor::Inspect judge = [&judged, &detection](const MediaAsset& asset) {
            if (detection) judged = detection->detectOpened(asset);
        };
        return MetadataProcessor::processBlocking(videoId, source, cacheFolder, judge);
    };
    try {
        out.facts = co_await background::run(std::move(job));
    } catch (const std::exception&) {
    }
    if (judged) {
        out.guess = *judged;
    } else if (detection) {
        // A detection that reads the file its own way, or a file that did not open here.
        try {
            QCoro::Task<Guess> detecting = detection->detect(std::move(source));
            out.guess = co_await std::move(detecting);
        } catch (const std::exception&) {
        }
    }
    co_return out;
}

}  // namespace dorvik
