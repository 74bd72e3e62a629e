/*
 * Records a finished run as two project edits and links rows back to items by row id.
 * exportedStates captures what the rows export, and markExported later stores those captured
 * values next to the export time. appendBatch adds the history entry that makeBatch fills in. The
 * edits own copies of what they need and receive the project and the time as arguments when they
 * run.
 */
#include "output_ui/ExportRunRecord.h"

#include "model/Project.h"
#include "model/ExportedState.h"

#include <unordered_set>

namespace dorvik::ExportRunRecord {

namespace {

// Must match the ids ExportJobPlanner::planJobs gives its rows, such as "whole:c1" and
// "sub:c1:s2"; on a mismatch the items would silently stay unmarked.
std::string wholeRowId(const VideoItem& clip) { return "whole:" + clip.id; }
std::string subclipRowId(const VideoItem& clip, const Subclip& sub) { return "sub:" + clip.id + ":" + sub.id; }

// The state of the row's entry, none when it has none.
std::optional<std::string> stateOf(const ExportedStates& states, const std::string& rowId) {
    const auto found = states.find(rowId);
    return found == states.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

ExportedStates exportedStates(const Project& project, const std::vector<ExportRowJob>& rows) {
    ExportedStates states;
    for (const ExportRowJob& row : rows) {
        const VideoItem* clip = project.videos.find(row.parentVideoId);
        // A row whose clip is not in this project gets no entry, and markExported then stores no
        // hash for its id.
        if (!clip) continue;
        if (!row.subclipId) {
            // emplace keeps the first state if a row id comes twice.
            states.emplace(row.id, exported_state::ofClip(*clip));
            continue;
        }
        for (const Subclip& sub : clip->subclips)
            if (sub.id == *row.subclipId) states.emplace(row.id, exported_state::ofSubclip(*clip, sub));
    }
    return states;
}

ProjectEdit<> markExported(const ExportBatchResult& result, ExportedStates states) {
    std::unordered_set<std::string> ids;
    // The set absorbs ids that appear in both lists.
    for (const ExportRowOutcome& row : result.succeeded) ids.insert(row.rowId);
    // A failed row whose file was written still delivered its item: "Export new only" must not offer it again.
    ids.insert(result.failedRowsWithFile.begin(), result.failedRowsWithFile.end());
    return ProjectEdit<>{true, false,
                         [ids = std::move(ids), states = std::move(states)](Project& project, ProjectEdit<>::Date now) {
                             for (std::size_t i = 0; i < project.videos.size(); ++i) {
                                 const VideoItem& clip = project.videos[i];
                                 // Works on a copy of the clip, because the marks for the clip and
                                 // its subclips are put back together in one set call.
                                 VideoItem marked = clip;
                                 bool changed = false;
                                 if (const std::string row = wholeRowId(clip); ids.contains(row)) {
                                     marked.exportedAt = now;
                                     // Replaces the old hash even when the row has no state, so an
                                     // outdated one never stays beside the new date.
                                     marked.exportedStateHash = stateOf(states, row);
                                     changed = true;
                                 }
                                 for (Subclip& sub : marked.subclips) {
                                     const std::string row = subclipRowId(clip, sub);
                                     if (!ids.contains(row)) continue;
                                     sub.exportedAt = now;
                                     sub.exportedStateHash = stateOf(states, row);
                                     changed = true;
                                 }
                                 // Clips without a matching row are not written back.
                                 if (changed) project.videos.set(i, std::move(marked));
                             }
                         }};
}

ExportBatch makeBatch(const std::string& batchId, const ExportBatchInput& input, const ExportBatchResult& result,
                      Date completedAt) {
    // Starts from the input's batch, so the fields not overwritten below keep their values from
    // there.
    ExportBatch batch = input.batch;
    batch.id = batchId;
    batch.completedAt = completedAt;
    batch.succeededCount = int64_t(result.succeeded.size());
    // The failed list includes cancelled rows: 4 entries with 1 cancelled are stored as 3 failed
    // and 1 cancelled.
    batch.failedCount = int64_t(result.failed.size()) - result.cancelledCount;
    batch.cancelledCount = result.cancelledCount;
    batch.cancelled = result.cancelled;
    return batch;
}

ProjectEdit<> appendBatch(const std::string& batchId, const ExportBatchInput& input, const ExportBatchResult& result) {
    return ProjectEdit<>{true, false,
                         [batchId, input, result](Project& project, ProjectEdit<>::Date now) {
                             project.exportBatches.push_back(makeBatch(batchId, input, result, now));
                         }};
}

}  // namespace dorvik::ExportRunRecord
