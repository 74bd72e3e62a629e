#include "model/TranscriptSpeaker.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t TranscriptSpeaker::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(displayName);
    h.mix(colorName);
    return h.result();
}

void TranscriptSpeaker::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("displayName", displayName);
    w.optionalField("colorName", colorName);
    w.endObject();
}

TranscriptSpeaker TranscriptSpeaker::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    TranscriptSpeaker r;
    r.id = required<std::string>(o, "id");
    r.displayName = required<std::string>(o, "displayName");
    r.colorName = optional<std::string>(o, "colorName");
    return r;
}

}  // namespace dorvik
