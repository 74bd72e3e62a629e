#pragma once
// The settings of one export run, as the export screen hands them to the engine (and the manifest records): the
// batch as the project will record it. Its id names the manifest, createdAt is when the run started, and the
// engine sets completedAt when the run ends, before it writes the manifest; the outcome counts are filled in when
// the run is recorded.
#include "model/ExportBatch.h"
#include "model/Hasher.h"

namespace dorvik {

struct ExportBatchInput {
    ExportBatch batch;

    friend bool operator==(const ExportBatchInput&, const ExportBatchInput&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportBatchInput, (), (batch))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportBatchInput> : dorvik::DescribedHash<dorvik::ExportBatchInput> {};
