#pragma once
// A named aspect, crop and audio choice the user saved from the reframe workspace. Coded in field order; an
// absent crop is left out, and a missing or null "crop" reads as absent.
#include "model/DescribedRecord.h"
#include "model/Hasher.h"
#include "model/Iso8601Date.h"
#include "reframe/NormalizedRect.h"
#include "reframe/ReframeAspectPreset.h"

#include <optional>
#include <string>

namespace dorvik {

struct ReframePreset {
    std::string id;
    std::string name;
    ReframeAspectPreset aspectPreset = ReframeAspectPreset::vertical9x16;
    std::optional<NormalizedRect> crop;  // absent: the preset sets no crop
    bool audioIncluded = true;
    Date createdAt{};

    friend bool operator==(const ReframePreset&, const ReframePreset&) = default;
};

BOOST_DESCRIBE_STRUCT(ReframePreset, (), (id, name, aspectPreset, crop, audioIncluded, createdAt))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ReframePreset> : dorvik::DescribedHash<dorvik::ReframePreset> {};
