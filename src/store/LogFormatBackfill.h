#pragma once
// Detects the log format of the clips of an older project that have none, once per project: the clips are
// read one at a time with a short pause after each, the findings are written 20 at a time as undoable edits
// (one undo step per batch), and the project is then marked done so that later openings skip it.
//
// A run belongs to the project it started for (its id and file): it stops, dropping the findings not yet
// written, as soon as that project is closed or another one is open, and never writes into another project.
#include "store/DebounceClock.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace dorvik {

class ProjectStore;

class LogFormatBackfill {
public:
    static constexpr std::size_t kBatchSize = 20;
    // After each clip that was read, so that a long run leaves the disk and the GUI thread room.
    static constexpr std::chrono::milliseconds kPause{25};

    explicit LogFormatBackfill(std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection,
                               std::shared_ptr<DebounceClock> clock = DebounceClock::system());

    // Starts a run for the store's open project when one is due (its flag not set, no run of it going) and
    // returns at once. A project without clips lacking a format is marked done at once. The store must
    // outlive this object; a run that is going when the store goes away stops.
    void backfillIfNeeded(ProjectStore& store);

    // Whether a run of the project with this id is going.
    bool isRunning(const std::string& projectId) const { return running_->contains(projectId); }

private:
    using RunningSet = std::set<std::string>;
    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection_;
    std::shared_ptr<DebounceClock> clock_;
    // Shared with the runs, which remove their id when they end even if this object is gone by then.
    std::shared_ptr<RunningSet> running_ = std::make_shared<RunningSet>();
};

}  // namespace dorvik
