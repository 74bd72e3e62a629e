#include "color/engine/LogFormatDetectionService.h"

#include "color/engine/LogFormatDetector.h"

namespace dorvik {

QCoro::Task<LogFormatDetectionService::Guess> LogFormatDetectionService::detect(std::filesystem::path source) {
    return LogFormatDetector::detect(std::move(source));
}

}  // namespace dorvik
