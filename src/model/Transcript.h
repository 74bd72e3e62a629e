#pragma once
// The transcript of one clip, kept as a JSON sidecar file of its own in the project's cache folder
// ("transcripts/<videoId>.json"). Nothing here requires cues in time order, starts before ends, unique ids
// or speaker ids that name a speaker; readers accept such documents as they are.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/TranscriptCue.h"
#include "model/TranscriptSpeaker.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Transcript {
    // Record limits of a read sidecar; exactly the limit passes. Texts are measured in UTF-8 bytes.
    static constexpr std::size_t kMaxCues = 200'000;
    static constexpr std::size_t kMaxSpeakers = 10'000;
    static constexpr std::size_t kMaxTextBytes = 200'000;  // speaker id and name, cue id and text, word
    static constexpr std::size_t kMaxWordsPerCue = 50'000;
    static constexpr std::size_t kMaxWordsTotal = 500'000;
    static constexpr double kMaxSeconds = 10'000'000;

    std::string videoId;  // the clip's id; also the sidecar's file name
    std::vector<TranscriptCue> cues;
    std::optional<std::string> language;
    std::string engine;  // identifier of the speech engine that produced it
    std::optional<std::string> modelVersion;
    Date createdAt{};
    std::optional<std::vector<TranscriptSpeaker>> speakers;  // absent until speakers are labelled

    // True when any record limit above is exceeded. Changes nothing.
    bool exceedsRecordLimits() const;
    // Repairs every cue and word start and end on its own: negative, infinite or NaN → 0, above
    // 10,000,000 → 10,000,000. Order, counts and start/end relations are left as they are.
    void clampTimings();

    friend bool operator==(const Transcript&, const Transcript&) = default;
};

BOOST_DESCRIBE_STRUCT(Transcript, (), (videoId, cues, language, engine, modelVersion, createdAt, speakers))

}  // namespace dorvik
