#pragma once
// The working state of one hand-off run, kept for the run's duration and handed by reference to the row
// operations, which read the plan and folders and append their outcome, their package clip and their names.
#include "export/ExportNaming.h"
#include "handoff/DroppedCacheFiles.h"
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffRowFailure.h"
#include "handoff/HandoffRowOutcome.h"
#include "handoff/HandoffServices.h"
#include "handoff/PackageCopies.h"
#include "model/ContentHasher.h"
#include "model/VideoItem.h"
#include "platform/base/CancelToken.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvik {

struct HandoffRunState {
    using ProgressCallback = std::function<void(const HandoffProgress&)>;

    // The plan, its projectName replaced by the reserved folder's name when they differ.
    HandoffPlan plan;
    std::filesystem::path packageFolder;  // P, standardised
    std::filesystem::path projectFile;    // P/<package name>.qvdorvik
    std::filesystem::path mediaFolder;    // P/media
    std::filesystem::path hdFolder;       // P/media/HD, made only in primary-and-HD mode
    // P/.qvdorvik-cache, for the cache writes, which take paths: reached through P's descriptor, so they land in
    // the package whatever has become of its name.
    std::filesystem::path cacheFolder;
    // P, P/media and P/media/HD, opened once as the skeleton is made: every file of the package is written through
    // them (see OpenFolder), so a link planted in the package leads nothing out of it.
    OpenFolder package;
    OpenFolder media;
    OpenFolder hd;

    std::shared_ptr<CancelToken> token;
    std::vector<std::string> approvedRoots;  // the source project's approved media folders
    ProgressCallback progress;
    const HandoffServices* services = nullptr;

    int64_t total = 0;           // rowCount of the plan
    int64_t rowIndex = 0;        // rows dealt with so far, refused ones included: the index of the next reports
    int64_t sequenceNumber = 0;  // rows started so far: the 1-based number of the running row's file names

    std::vector<HandoffRowOutcome> succeeded;
    std::vector<HandoffRowFailure> failed;
    std::vector<VideoItem> packageClips;  // the package project's clips, in row order
    std::vector<std::string> droppedSidecars;  // HandoffResult::droppedSidecars
    // Each handed-off clip's cache files that could not be placed, in row order. A slot is filled by the clip's
    // carry-over, which may run on a worker thread after its row; the run reads them once every carry-over ended.
    struct CacheCarry {
        std::string videoFileName;
        std::shared_ptr<std::vector<UnplacedCacheFile>> unplaced;
    };
    std::vector<CacheCarry> cacheCarries;
    // The size and fingerprint of each waiting copy, taken once it has landed (by its carry-over, on a worker thread),
    // and given to the package clip of that file once every carry-over ended.
    struct LandedMeasure {
        std::string packagedPath;  // the package clip's sourcePath
        std::shared_ptr<std::optional<ContentHasher::Measured>> measured;
    };
    std::vector<LandedMeasure> landedMeasures;
    ExportNaming::Names takenNames;       // lower-cased file names used in P/media
    ExportNaming::Names takenStems;       // lower-cased stems used in P/media, so HD copies never collide
    // The run's whole-clip byte copies waiting to land together; without it each row lands its own copy.
    std::optional<PackageCopies> copies;

    // Every check of the run and its rows: graceful and hard requests alike stop new work. Media work in flight
    // sees only the hard request, through token->hardStopFlag().
    bool cancelRequested() const { return token && token->cancelRequested(); }
    void report(const HandoffProgress& report) const {
        if (progress) progress(report);
    }
    // Gives each landed copy's size and fingerprint to its package clip, once every carry-over has ended. A copy
    // not measured (someone put another file in its place) leaves its clip's record, which refuses that file.
    void recordLandedMeasures() {
        std::unordered_map<std::string, const std::optional<ContentHasher::Measured>*> taken;
        for (const LandedMeasure& landed : landedMeasures) taken[landed.packagedPath] = landed.measured.get();
        for (VideoItem& clip : packageClips)
            if (const auto found = taken.find(clip.sourcePath); found != taken.end() && *found->second) {
                clip.fileSizeBytes = int64_t((*found->second)->sizeBytes);
                clip.contentHash = (*found->second)->fingerprint;
            }
    }
    // HandoffResult::droppedCacheFiles, once every carry-over has ended.
    std::vector<DroppedCacheFiles> droppedCacheFiles() const {
        std::vector<DroppedCacheFiles> dropped;
        for (const CacheCarry& carry : cacheCarries)
            if (carry.unplaced && !carry.unplaced->empty()) dropped.push_back({carry.videoFileName, *carry.unplaced});
        return dropped;
    }
};

}  // namespace dorvik
