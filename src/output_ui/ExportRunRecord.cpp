#include "output_ui/ExportRunRecord.h"

#include "model/Project.h"

#include <unordered_set>

namespace dorvik::ExportRunRecord {

ProjectEdit<> markExported(const ExportBatchResult& result) {
    std::unordered_set<std::string> ids;
    for (const ExportRowOutcome& row : result.succeeded) ids.insert(row.rowId);
    // A failed row whose file was written still delivered its item: "Export new only" must not offer it again.
    ids.insert(result.failedRowsWithFile.begin(), result.failedRowsWithFile.end());
    return ProjectEdit<>{true, false, [ids = std::move(ids)](Project& project, ProjectEdit<>::Date now) {
                             for (std::size_t i = 0; i < project.videos.size(); ++i) {
                                 const VideoItem& clip = project.videos[i];
                                 VideoItem marked = clip;
                                 bool changed = false;
                                 if (ids.contains("whole:" + clip.id)) {
                                     marked.exportedAt = now;
                                     changed = true;
                                 }
                                 for (Subclip& sub : marked.subclips) {
                                     if (!ids.contains("sub:" + clip.id + ":" + sub.id)) continue;
                                     sub.exportedAt = now;
                                     changed = true;
                                 }
                                 if (changed) project.videos.set(i, std::move(marked));
                             }
                         }};
}

ExportBatch makeBatch(const std::string& batchId, const ExportBatchInput& input, const ExportBatchResult& result,
                      Date completedAt) {
    ExportBatch batch = input.batch;
    batch.id = batchId;
    batch.completedAt = completedAt;
    batch.succeededCount = int64_t(result.succeeded.size());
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
