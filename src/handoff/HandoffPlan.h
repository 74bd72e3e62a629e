#pragma once
// Everything one hand-off run needs, built by the hand-off screen from the open project, with the counts that
// screen shows before the start and the engine uses as its progress total.
#include "handoff/HandoffClip.h"
#include "handoff/HandoffOutputMode.h"
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct HandoffPlan {
    std::string sourceProjectFilePath;     // as the open project stores it
    std::filesystem::path sourceCacheRoot;  // the open project's ".qvdorvik-cache" folder
    std::filesystem::path destinationFolder;  // the package folder is made inside it
    std::string projectName;                  // names the package folder, its project file and its project
    std::optional<std::string> shootDate;
    std::optional<std::string> clientOrSeries;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    ExportBatch::Mode mode = ExportBatch::Mode::fastCopy;
    HandoffOutputMode outputMode = HandoffOutputMode::primaryOnly;
    double subclipHandleSeconds = 0;
    ExportNamingOptions naming;
    bool bakeColorIntoOutput = false;  // meaningful with accurate transcode only
    std::vector<HandoffClip> clips;    // in the source project's clip order

    // The clips whose whole clip is selected.
    int64_t wholeClipCount() const;
    // One row per selected whole clip and one per standalone subclip, also of clips not selected whole.
    int64_t rowCount() const;
    // Bytes of primary media the package will hold: whole clips at their file size, subclips by bit rate or
    // else by their share of the file; no handles, HD copies, cache files or transcode size changes. 0 when
    // the sum is not finite and positive; capped at 9e18.
    int64_t estimatedBytes() const;
};

}  // namespace dorvik
