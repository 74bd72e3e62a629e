#pragma once
// One row of the recent-projects list.
#include "model/Iso8601Date.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace dorvik {

class JsonWriter;

struct ProjectSummary {
    std::string id;        // the project's id
    std::string filePath;  // the project file's path exactly as it was recorded
    std::string name;      // the project's name when it was recorded
    Date lastOpenedAt{};
    int64_t videoCount = 0;

    friend bool operator==(const ProjectSummary&, const ProjectSummary&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static ProjectSummary fromJson(const boost::json::value& v);
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::ProjectSummary> {
    std::size_t operator()(const dorvik::ProjectSummary& s) const { return s.hash(); }
};
