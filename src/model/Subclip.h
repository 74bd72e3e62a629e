#pragma once
// A marked range of one clip with its own review state. Stored inside its clip's "subclips" array.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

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
    // What that export wrote of it (exported_state): a change of range, grade or rotation since makes it new
    // again. Absent in files written before it was recorded; the subclip then counts as exported as it is.
    std::optional<std::string> exportedStateHash;

    // Leaving the selects forgets the export: both fields go.
    void forgetExport() {
        exportedAt.reset();
        exportedStateHash.reset();
    }

    friend bool operator==(const Subclip&, const Subclip&) = default;
};

BOOST_DESCRIBE_STRUCT(Subclip, (),
                      (id, sourceVideoId, label, inSeconds, outSeconds, selectedForExport, rating, favorite, notes,
                       createdAt, creationIndex, exportedAt, exportedStateHash))

}  // namespace dorvik
