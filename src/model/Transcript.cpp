#include "model/Transcript.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <cmath>

namespace dorvik {

namespace {

double clampSeconds(double s) {
    if (!std::isfinite(s) || s < 0) return 0;
    return s > Transcript::kMaxSeconds ? Transcript::kMaxSeconds : s;
}

}  // namespace

bool Transcript::exceedsRecordLimits() const {
    if (cues.size() > kMaxCues) return true;
    if (speakers) {
        if (speakers->size() > kMaxSpeakers) return true;
        for (const auto& s : *speakers) {
            if (s.displayName.size() > kMaxTextBytes || s.id.size() > kMaxTextBytes) return true;
        }
    }
    std::size_t words = 0;
    for (const auto& cue : cues) {
        if (cue.text.size() > kMaxTextBytes || cue.id.size() > kMaxTextBytes) return true;
        if (cue.wordTimings.size() > kMaxWordsPerCue) return true;
        words += cue.wordTimings.size();
        if (words > kMaxWordsTotal) return true;
        for (const auto& w : cue.wordTimings) {
            if (w.word.size() > kMaxTextBytes) return true;
        }
    }
    return false;
}

void Transcript::clampTimings() {
    for (auto& cue : cues) {
        cue.startSeconds = clampSeconds(cue.startSeconds);
        cue.endSeconds = clampSeconds(cue.endSeconds);
        for (auto& w : cue.wordTimings) {
            w.startSeconds = clampSeconds(w.startSeconds);
            w.endSeconds = clampSeconds(w.endSeconds);
        }
    }
}

std::size_t Transcript::hash() const {
    Hasher h;
    h.mix(videoId);
    h.mix(cues);
    h.mix(language);
    h.mix(engine);
    h.mix(modelVersion);
    h.mix(createdAt);
    h.mix(speakers);
    return h.result();
}

void Transcript::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("videoId", videoId);
    w.field("cues", cues);
    w.optionalField("language", language);
    w.field("engine", engine);
    w.optionalField("modelVersion", modelVersion);
    w.field("createdAt", createdAt);
    w.optionalField("speakers", speakers);
    w.endObject();
}

Transcript Transcript::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    Transcript t;
    t.videoId = required<std::string>(o, "videoId");
    t.cues = required<std::vector<TranscriptCue>>(o, "cues");
    t.language = optional<std::string>(o, "language");
    t.engine = required<std::string>(o, "engine");
    t.modelVersion = optional<std::string>(o, "modelVersion");
    t.createdAt = required<Date>(o, "createdAt");
    t.speakers = optional<std::vector<TranscriptSpeaker>>(o, "speakers");
    return t;
}

}  // namespace dorvik
