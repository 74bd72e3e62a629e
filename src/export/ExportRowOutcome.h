#pragma once
// One export row whose primary file was written.
#include <optional>
#include <string>
#include <vector>
#include "jobs/RowOutcome.h"
#include "model/Hasher.h"

namespace dorvik {

struct ExportRowOutcome {
    std::string rowId;
    std::string parentVideoId;
    std::optional<std::string> subclipId;
    std::string destinationPath;
    std::optional<std::string> hdOutputPath;       // set when the HD copy was written
    std::optional<std::string> hdError;            // why a planned HD copy was not made
    std::optional<std::string> hdDestinationPath;  // the planned HD path; empty for hd-only rows
    // How the planned HD copy ended; none when none was planned or the row is hd-only.
    std::optional<RowOutcome> hdOutcome = std::nullopt;
    // What the written files left out or changed, each sentence once (pictures no decoder can give, sound mixed to
    // another layout); shown under the row.
    std::vector<std::string> notes = {};

    friend bool operator==(const ExportRowOutcome&, const ExportRowOutcome&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportRowOutcome, (),
                      (rowId, parentVideoId, subclipId, destinationPath, hdOutputPath, hdError, hdDestinationPath,
                       hdOutcome, notes))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportRowOutcome> : dorvik::DescribedHash<dorvik::ExportRowOutcome> {};
