#pragma once
// What the export screen needs of an engine: a run of planned rows that reports progress and gives its
// result, and the cancel and running state every job has. ExportEngine is the real one; tests drive the
// screen with a fake.
#include "export/ExportBatchInput.h"
#include "export/ExportBatchResult.h"
#include "export/ExportDestination.h"
#include "export/ExportProgress.h"
#include "export/ExportRowJob.h"
#include "jobs/JobRun.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace dorvik {

class ExportRunner : public JobRun {
public:
    using ProgressCallback = std::function<void(const ExportProgress&)>;
    using JobRun::JobRun;

    // Runs the rows in order into `destination`, the batch's output folder as it was opened when the run started,
    // and gives their results; never throws. `progress` is called on this thread. The runner must outlive the run.
    virtual QCoro::Task<ExportBatchResult> run(ExportBatchInput input, std::vector<ExportRowJob> jobs,
                                               std::vector<std::string> approvedFolders, ExportDestination destination,
                                               ProgressCallback progress) = 0;
};

}  // namespace dorvik
