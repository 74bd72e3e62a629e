#pragma once
// What the hand-off screen needs of an engine: a run of one plan that reports progress and gives its result,
// and the cancel and running state every job has. SelectsHandoffEngine is the real one; tests drive the
// screen with a fake.
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffResult.h"
#include "jobs/JobRun.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace dorvik {

class HandoffRunner : public JobRun {
public:
    using ProgressCallback = std::function<void(const HandoffProgress&)>;
    using JobRun::JobRun;

    // Builds the package and gives its result; never throws. `approvedRoots` are the source project's approved
    // media folders; `progress` is called on this thread. The runner must outlive the run.
    virtual QCoro::Task<HandoffResult> run(HandoffPlan plan, std::vector<std::string> approvedRoots,
                                           ProgressCallback progress) = 0;
};

}  // namespace dorvik
