#include "model/TranscriptCue.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t TranscriptCue::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(text);
    h.mix(startSeconds);
    h.mix(endSeconds);
    h.mix(wordTimings);
    h.mix(speakerId);
    return h.result();
}

void TranscriptCue::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("text", text);
    w.field("startSeconds", startSeconds);
    w.field("endSeconds", endSeconds);
    w.field("wordTimings", wordTimings);
    w.optionalField("speakerId", speakerId);
    w.endObject();
}

TranscriptCue TranscriptCue::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    TranscriptCue r;
    r.id = required<std::string>(o, "id");
    r.text = required<std::string>(o, "text");
    r.startSeconds = required<double>(o, "startSeconds");
    r.endSeconds = required<double>(o, "endSeconds");
    r.wordTimings = required<std::vector<WordTiming>>(o, "wordTimings");
    r.speakerId = optional<std::string>(o, "speakerId");
    return r;
}

}  // namespace dorvik
