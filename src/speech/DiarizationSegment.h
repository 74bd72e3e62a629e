#pragma once
// One speaker turn as a speaker-labelling engine reports it.
#include <string>

namespace dorvik {

struct DiarizationSegment {
    std::string speakerId;  // "speaker_<n>", the engine's speaker index
    double startSeconds = 0;
    double endSeconds = 0;

    friend bool operator==(const DiarizationSegment&, const DiarizationSegment&) = default;
};

}  // namespace dorvik
