#pragma once
// One speaker label of a transcript; cues and words refer to it by `id` ("speaker_<n>").
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include <boost/json/fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class JsonWriter;

struct TranscriptSpeaker {
    std::string id;
    std::string displayName;
    std::optional<std::string> colorName;  // a speaker palette token ("speaker.cyan", ...); anything else shows grey

    friend bool operator==(const TranscriptSpeaker&, const TranscriptSpeaker&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static TranscriptSpeaker fromJson(const boost::json::value& v);
};

}  // namespace dorvik
