#include "model/WordTiming.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t WordTiming::hash() const {
    Hasher h;
    h.mix(word);
    h.mix(startSeconds);
    h.mix(endSeconds);
    h.mix(speakerId);
    return h.result();
}

void WordTiming::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("word", word);
    w.field("startSeconds", startSeconds);
    w.field("endSeconds", endSeconds);
    w.optionalField("speakerId", speakerId);
    w.endObject();
}

WordTiming WordTiming::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    WordTiming r;
    r.word = required<std::string>(o, "word");
    r.startSeconds = required<double>(o, "startSeconds");
    r.endSeconds = required<double>(o, "endSeconds");
    r.speakerId = optional<std::string>(o, "speakerId");
    return r;
}

}  // namespace dorvik
