#pragma once
// The store's log-format detection over the colour engine's detector. Each call opens the clip's file
// off the GUI thread; a file that cannot be opened gives no format with confidence 0.
#include "store/ProjectStoreServices.h"

namespace dorvik {

class LogFormatDetectionService : public ProjectStoreServices::LogFormatDetection {
public:
    QCoro::Task<Guess> detectFromMetadata(std::filesystem::path source) override;
    QCoro::Task<Guess> detectFromTransferFunction(std::filesystem::path source) override;
};

}  // namespace dorvik
