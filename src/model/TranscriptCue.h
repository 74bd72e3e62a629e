#pragma once
// One recognised segment of speech, with its words in spoken order.
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include "model/WordTiming.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class JsonWriter;

struct TranscriptCue {
    std::string id;
    std::string text;
    double startSeconds = 0;
    double endSeconds = 0;
    std::vector<WordTiming> wordTimings;
    std::optional<std::string> speakerId;  // a TranscriptSpeaker id

    friend bool operator==(const TranscriptCue&, const TranscriptCue&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static TranscriptCue fromJson(const boost::json::value& v);
};

}  // namespace dorvik
