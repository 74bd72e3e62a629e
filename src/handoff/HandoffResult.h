#pragma once
// What a hand-off run returns: where the package went, its rows in row order and what ended the run early.
#include "handoff/DroppedCacheFiles.h"
#include "handoff/HandoffRowFailure.h"
#include "handoff/HandoffRowOutcome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct HandoffResult {
    std::optional<std::filesystem::path> packageFolder;   // none when no folder could be reserved
    std::optional<std::filesystem::path> projectFilePath;  // set only when the final project file was written
    std::vector<HandoffRowOutcome> succeeded;
    std::vector<HandoffRowFailure> failed;  // cancelled rows included
    int64_t cancelledCount = 0;             // entries of failed marked cancelled
    bool cancelled = false;                 // a cancel was requested during the run
    std::optional<std::string> generalError;  // why the run ended as a whole; none once the project was written
    // The camera sidecars left out of the package, in row order, each as "<sidecar name>: <why>"; the package's
    // project does not name them.
    std::vector<std::string> droppedSidecars = {};
    // The cache files of handed-off clips that could not be placed in the package, by clip in row order.
    std::vector<DroppedCacheFiles> droppedCacheFiles = {};
    // The LUTs the clips use that were left out of the package, each as "<id>.cube: <why>".
    std::vector<std::string> droppedLuts = {};
    // Whether, at the run's end, the package folder was no longer where it was made (its drive unmounted, it or a
    // folder above it moved or swapped): the run wrote on through its open folders, but `packageFolder` may no
    // longer lead to what it wrote.
    bool packageFolderUnreachable = false;

    friend bool operator==(const HandoffResult&, const HandoffResult&) = default;
};

}  // namespace dorvik
