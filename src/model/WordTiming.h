#pragma once
// One recognised word with its timing, in seconds from the start of the clip.
// Part of a transcript sidecar document; keys are the field names in declaration order.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>
#include "model/DescribedRecord.h"

namespace dorvik {

struct WordTiming {
    std::string word;
    double startSeconds = 0;
    double endSeconds = 0;
    std::optional<std::string> speakerId;  // a TranscriptSpeaker id

    friend bool operator==(const WordTiming&, const WordTiming&) = default;
};

BOOST_DESCRIBE_STRUCT(WordTiming, (), (word, startSeconds, endSeconds, speakerId))

}  // namespace dorvik
