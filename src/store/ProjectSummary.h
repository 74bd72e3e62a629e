#pragma once
// One row of the recent-projects list.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dorvik {

struct ProjectSummary {
    std::string id;        // the project's id
    std::string filePath;  // the project file's path exactly as it was recorded
    std::string name;      // the project's name when it was recorded
    Date lastOpenedAt{};
    int64_t videoCount = 0;

    friend bool operator==(const ProjectSummary&, const ProjectSummary&) = default;
};

BOOST_DESCRIBE_STRUCT(ProjectSummary, (), (id, filePath, name, lastOpenedAt, videoCount))

}  // namespace dorvik
