#pragma once
// The store's log-format detection over the colour engine's detector. Each call opens the clip's file once,
// off the GUI thread; a file that cannot be opened gives unknown with confidence 0.
#include "store/ProjectStoreServices.h"

namespace dorvik {

class LogFormatDetectionService : public ProjectStoreServices::LogFormatDetection {
public:
    QCoro::Task<Guess> detect(std::filesystem::path source) override;
    std::optional<Guess> detectOpened(const MediaAsset& asset) const override;
};

}  // namespace dorvik
