#pragma once
// A marked range of one clip with its own review state. Stored inside its clip's "subclips" array.
#include "model/Iso8601Date.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

class JsonWriter;

struct Subclip {
    std::string id;
    std::string sourceVideoId;  // id of the clip that holds it
    std::optional<std::string> label;
    double inSeconds = 0;
    double outSeconds = 0;
    bool selectedForExport = true;  // a new subclip starts selected
    int64_t rating = 0;             // 0 unrated, 1...5 stars
    bool favorite = false;
    std::optional<std::string> notes;
    Date createdAt{};
    int64_t creationIndex = 1;  // 1-based order of creation within the clip; gaps stay after deletions
    std::optional<Date> exportedAt;

    friend bool operator==(const Subclip&, const Subclip&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static Subclip fromJson(const boost::json::value& v);
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::Subclip> {
    std::size_t operator()(const dorvik::Subclip& s) const { return s.hash(); }
};
