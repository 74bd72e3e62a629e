#pragma once
// One recognised segment of speech, with its words in spoken order.
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include "model/DescribedRecord.h"
#include "model/WordTiming.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct TranscriptCue {
    std::string id;
    std::string text;
    double startSeconds = 0;
    double endSeconds = 0;
    std::vector<WordTiming> wordTimings;
    std::optional<std::string> speakerId;  // a TranscriptSpeaker id

    friend bool operator==(const TranscriptCue&, const TranscriptCue&) = default;
};

BOOST_DESCRIBE_STRUCT(TranscriptCue, (), (id, text, startSeconds, endSeconds, wordTimings, speakerId))

}  // namespace dorvik
