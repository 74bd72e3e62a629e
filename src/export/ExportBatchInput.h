#pragma once
// The settings of one export run, as the export screen hands them to the engine (and the manifest records).
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"
#include "model/Hasher.h"
#include "model/Iso8601Date.h"
#include "model/OutputMode.h"

#include <string>

namespace dorvik {

struct ExportBatchInput {
    std::string batchId;       // names the manifest file
    std::string outputFolder;  // absolute; "HD" inside it takes the HD copies
    ExportBatch::Mode mode = ExportBatch::Mode::fastCopy;
    OutputMode outputMode = OutputMode::primaryOnly;
    Date completedAt{};
    ExportNamingOptions namingOptions;  // how the rows were named
    double subclipHandleSeconds = 0;    // already applied to the rows' ranges
    bool includeWholeVideoSelects = true;
    bool includeSubclipSelects = true;

    friend bool operator==(const ExportBatchInput&, const ExportBatchInput&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportBatchInput, (),
                      (batchId, outputFolder, mode, outputMode, completedAt, namingOptions, subclipHandleSeconds,
                       includeWholeVideoSelects, includeSubclipSelects))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportBatchInput> : dorvik::DescribedHash<dorvik::ExportBatchInput> {};
