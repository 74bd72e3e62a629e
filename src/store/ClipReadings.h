#pragma once
// Reads clips' media facts, thumbnails and log-format guesses several at a time, one per thread of the shared
// pool, and hands the readings over in clip order: the same readings in the same order as reading one clip
// after another. GUI thread only; the object must outlive the tasks it gives out.
#include "platform/media/PictureMemoryHold.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvik {

class ClipReadings {
public:
    using Reading = ProjectStoreServices::MetadataProbe::Reading;
    struct Clip {
        std::string id;
        std::filesystem::path source;
    };

    // Either service may be missing: without a probe, a reading is the guess alone, with no facts. Once
    // `goOn` says no (the run was cancelled, its project closed), no reading starts ahead of the one due.
    ClipReadings(std::shared_ptr<ProjectStoreServices::MetadataProbe> probe,
                 std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection, std::filesystem::path cacheFolder,
                 std::vector<Clip> clips, std::function<bool()> goOn);

    // The reading of the next clip in order (once per clip), the clips after it being read meanwhile.
    QCoro::Task<Reading> next();
    // Waits for the readings already under way, which write into the cache folder: before giving up early.
    QCoro::Task<> finish();

private:
    std::shared_ptr<ProjectStoreServices::MetadataProbe> probe_;
    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection_;
    std::filesystem::path cacheFolder_;
    std::vector<Clip> clips_;
    std::function<bool()> goOn_;
    std::size_t inFlight_;
    std::size_t started_ = 0, handedOver_ = 0;
    std::deque<QCoro::Task<Reading>> reading_;
    // The readings decode one file after another: the picture memory one leaves serves the next.
    PictureMemoryHold keepPictureMemory_;
};

}  // namespace dorvik
