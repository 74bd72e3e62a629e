#include "model/Derivative.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t Derivative::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(sourceVideoId);
    h.mix(kind);
    h.mix(outputPath);
    h.mix(uint64_t(JSONValue::hashObject(parameters)));
    h.mix(createdAt);
    return h.result();
}

void Derivative::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("sourceVideoId", sourceVideoId);
    w.field("kind", kind);
    w.field("outputPath", outputPath);
    w.key("parameters");
    JSONValue::writeObject(w, parameters);
    w.field("createdAt", createdAt);
    w.endObject();
}

Derivative Derivative::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    Derivative d;
    d.id = required<std::string>(o, "id");
    d.sourceVideoId = required<std::string>(o, "sourceVideoId");
    d.kind = required<DerivativeKind>(o, "kind");
    d.outputPath = required<std::string>(o, "outputPath");
    const auto& parameters = requiredValue(o, "parameters");
    try {
        d.parameters = JSONValue::objectFromJson(parameters);
    } catch (JsonDecodeError& e) {
        e.prependKey("parameters");
        throw;
    }
    d.createdAt = required<Date>(o, "createdAt");
    return d;
}

}  // namespace dorvik
