#pragma once
// The project document: the top-level object of a project file. Copies are cheap (clips are shared, see
// ClipList); edit a copy and hand it back to the store. Reading the file, migration, limits and the atomic
// write live around this record, not in it.
#include "model/ClipList.h"
#include "model/Derivative.h"
#include "model/DescribedRecord.h"
#include "model/ExportBatch.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project {
    static constexpr int64_t kCurrentSchemaVersion = 10;

    std::string id;
    std::string name;      // display name
    std::string filePath;  // absolute path of the project file; the reader and writer set it
    std::vector<std::string> rootFolders;
    ClipList videos;
    std::vector<ExportBatch> exportBatches;
    std::vector<Derivative> derivatives;
    std::optional<bool> logFormatBackfillCompleted;  // absent or false: the back-fill runs on open
    std::optional<std::string> projectName;
    std::optional<std::string> shootDate;  // "yyyy-MM-dd" as the new-project form stores it
    std::optional<std::string> clientOrSeries;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    Date createdAt{};
    Date updatedAt{};
    int64_t schemaVersion = kCurrentSchemaVersion;

    friend bool operator==(const Project&, const Project&) = default;
};

BOOST_DESCRIBE_STRUCT(Project, (),
                      (id, name, filePath, rootFolders, videos, exportBatches, derivatives, logFormatBackfillCompleted,
                       projectName, shootDate, clientOrSeries, location, notes, createdAt, updatedAt, schemaVersion))

// The project as the pretty-printed JSON text of a project file (no schema or path adjustment).
std::string encodeProjectJson(const Project& project);

}  // namespace dorvik
