#pragma once
// The store's metadata probe over the clip metadata processor: media facts and thumbnail of one clip,
// read off the GUI thread. A reading with a log-format guess opens the file once for all of it.
#include "store/ProjectStoreServices.h"

namespace dorvik {

class MetadataProbeService : public ProjectStoreServices::MetadataProbe {
public:
    QCoro::Task<Outcome> process(std::string videoId, std::filesystem::path source,
                                 std::filesystem::path cacheFolder) override;
    QCoro::Task<Reading> read(std::string videoId, std::filesystem::path source, std::filesystem::path cacheFolder,
                              std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection) override;
};

}  // namespace dorvik
