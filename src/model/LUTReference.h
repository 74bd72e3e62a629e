#pragma once
// One entry of the LUT library: a .cube file the user imported, kept as the library's own copy. A grade
// refers to it by `id`. Its JSON object is the element of the library's manifest.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

struct LUTReference {
    std::string id;
    std::string name;                // shown to the user
    std::string storedRelativePath;  // the library's copy, relative to the library folder
    std::string originalFilename;    // name of the file the user imported
    Date importedAt{};
    std::optional<std::string> fileHash;  // SHA-256 of the bytes, 64 lower-case hex characters
    std::optional<int64_t> cubeSize;      // entries per axis, as the parser read it

    friend bool operator==(const LUTReference&, const LUTReference&) = default;
};

BOOST_DESCRIBE_STRUCT(LUTReference, (),
                      (id, name, storedRelativePath, originalFilename, importedAt, fileHash, cubeSize))

}  // namespace dorvik
