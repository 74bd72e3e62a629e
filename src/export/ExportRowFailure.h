#pragma once
// One export row that failed or was cancelled, with the sentence shown to the user.
#include <optional>
#include <string>
#include "model/Hasher.h"

namespace dorvik {

struct ExportRowFailure {
    std::string rowId;
    std::string parentVideoId;
    std::optional<std::string> subclipId;
    std::string destinationPath;  // the planned primary path
    std::string error;            // "Cancelled" or "Cancelled (sidecar skipped)" for cancelled rows
    bool cancelled = false;
    std::optional<std::string> hdDestinationPath;

    friend bool operator==(const ExportRowFailure&, const ExportRowFailure&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportRowFailure, (),
                      (rowId, parentVideoId, subclipId, destinationPath, error, cancelled, hdDestinationPath))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportRowFailure> : dorvik::DescribedHash<dorvik::ExportRowFailure> {};
