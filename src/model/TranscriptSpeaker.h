#pragma once
// One speaker label of a transcript; cues and words refer to it by `id` ("speaker_<n>").
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>
#include "model/DescribedRecord.h"

namespace dorvik {

struct TranscriptSpeaker {
    std::string id;
    std::string displayName;
    std::optional<std::string> colorName;  // a speaker palette token ("speaker.cyan", ...); anything else shows grey

    friend bool operator==(const TranscriptSpeaker&, const TranscriptSpeaker&) = default;
};

BOOST_DESCRIBE_STRUCT(TranscriptSpeaker, (), (id, displayName, colorName))

}  // namespace dorvik
