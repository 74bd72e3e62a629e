#pragma once
// One entry of the LUT library: a .cube file the user imported, kept as the library's own copy. A grade
// refers to it by `id`. Its JSON object is the element of the library's manifest.
#include "model/Iso8601Date.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

class JsonWriter;

struct LUTReference {
    std::string id;
    std::string name;                // shown to the user
    std::string storedRelativePath;  // the library's copy, relative to the library folder
    std::string originalFilename;    // name of the file the user imported
    Date importedAt{};
    std::optional<std::string> fileHash;  // SHA-256 of the bytes, 64 lower-case hex characters
    std::optional<int64_t> cubeSize;      // entries per axis, as the parser read it

    friend bool operator==(const LUTReference&, const LUTReference&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static LUTReference fromJson(const boost::json::value& v);
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::LUTReference> {
    std::size_t operator()(const dorvik::LUTReference& r) const { return r.hash(); }
};
