#pragma once
// What an export run returns: its rows' outcomes in row order, the cancel count and the manifest's fate.
#include "export/ExportRowFailure.h"
#include "export/ExportRowOutcome.h"
#include "model/Hasher.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct ExportBatchResult {
    std::vector<ExportRowOutcome> succeeded;
    std::vector<ExportRowFailure> failed;  // cancelled rows included
    int64_t cancelledCount = 0;
    std::optional<std::string> manifestSidecarPath;
    std::optional<std::string> manifestError;
    bool cancelled = false;  // cancelledCount > 0
    // The failed rows (by id, in row order) whose primary file was written and stays in the output folder: their
    // sidecar copy failed or was skipped by a cancel. Their items count as exported.
    std::vector<std::string> failedRowsWithFile = {};
    // The output folder was no longer where the run opened it when the run ended (its drive gone, moved, swapped):
    // its path leads elsewhere, so nothing offers to reveal what it names.
    bool outputFolderUnreachable = false;

    // A result whose count and flag follow from `failed`.
    static ExportBatchResult make(std::vector<ExportRowOutcome> succeeded, std::vector<ExportRowFailure> failed,
                                  std::optional<std::string> manifestPath, std::optional<std::string> manifestError) {
        ExportBatchResult result{std::move(succeeded),
                                 std::move(failed),
                                 0,
                                 std::move(manifestPath),
                                 std::move(manifestError),
                                 false,
                                 {},
                                 false};
        result.cancelledCount = std::count_if(result.failed.begin(), result.failed.end(),
                                              [](const ExportRowFailure& f) { return f.cancelled; });
        result.cancelled = result.cancelledCount > 0;
        return result;
    }

    friend bool operator==(const ExportBatchResult&, const ExportBatchResult&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportBatchResult, (),
                      (succeeded, failed, cancelledCount, manifestSidecarPath, manifestError, cancelled,
                       failedRowsWithFile, outputFolderUnreachable))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportBatchResult> : dorvik::DescribedHash<dorvik::ExportBatchResult> {};
