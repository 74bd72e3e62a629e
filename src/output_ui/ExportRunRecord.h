#pragma once
// What a finished export run leaves in its project: the exported marks on the items whose rows succeeded and
// one batch entry. Each is an undoable project edit of its own, so undo takes back the entry first.
#include "export/ExportBatchInput.h"
#include "export/ExportBatchResult.h"
#include "export/ExportRowJob.h"
#include "model/ExportBatch.h"
#include "model/Iso8601Date.h"
#include "store/ProjectEdit.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace dorvik {
struct Project;
}

namespace dorvik::ExportRunRecord {

// What each planned row exports of its item (exported_state), by row id, taken from the project the rows were
// planned from: an item changed while the run goes on is new again afterwards.
using ExportedStates = std::unordered_map<std::string, std::string>;
ExportedStates exportedStates(const Project& project, const std::vector<ExportRowJob>& rows);

// Sets `exportedAt`, with the row's entry of `states` as `exportedStateHash`, on every clip and subclip whose row
// is among the result's succeeded rows (an HD copy that failed still counts) or among its failed rows that wrote
// their file (failedRowsWithFile). Runs, and so takes its undo step, also when no row succeeded.
ProjectEdit<> markExported(const ExportBatchResult& result, ExportedStates states);

// The batch entry of a run: settings from its input, created at the run's start, counts from its result
// (failed rows without the cancelled ones).
ExportBatch makeBatch(const std::string& batchId, const ExportBatchInput& input, const ExportBatchResult& result,
                      Date completedAt);

// Appends the run's batch entry; its completion time is the moment the edit runs.
ProjectEdit<> appendBatch(const std::string& batchId, const ExportBatchInput& input, const ExportBatchResult& result);

}  // namespace dorvik::ExportRunRecord
