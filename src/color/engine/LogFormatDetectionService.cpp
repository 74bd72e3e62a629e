/*
 * Both calls go to LogFormatDetector unchanged; detect returns the detector's own task without
 * awaiting it, so it needs no coroutine of its own.
 */
#include "color/engine/LogFormatDetectionService.h"

#include "color/engine/LogFormatDetector.h"

namespace dorvik {

QCoro::Task<LogFormatDetectionService::Guess> LogFormatDetectionService::detect(std::filesystem::path source) {
    return LogFormatDetector::detect(std::move(source));
}

std::optional<LogFormatDetectionService::Guess> LogFormatDetectionService::detectOpened(const MediaAsset& asset) const {
    return LogFormatDetector::detectIn(asset);
}

}  // namespace dorvik
