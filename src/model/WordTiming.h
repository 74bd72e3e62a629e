#pragma once
// One recognised word with its timing, in seconds from the start of the clip.
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include <boost/json/fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class JsonWriter;

struct WordTiming {
    std::string word;
    double startSeconds = 0;
    double endSeconds = 0;
    std::optional<std::string> speakerId;  // a TranscriptSpeaker id

    friend bool operator==(const WordTiming&, const WordTiming&) = default;
    std::size_t hash() const;

    void writeJson(JsonWriter& w) const;
    static WordTiming fromJson(const boost::json::value& v);
};

}  // namespace dorvik
