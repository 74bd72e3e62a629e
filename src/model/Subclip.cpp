#include "model/Subclip.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t Subclip::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(sourceVideoId);
    h.mix(label);
    h.mix(inSeconds);
    h.mix(outSeconds);
    h.mix(selectedForExport);
    h.mix(rating);
    h.mix(favorite);
    h.mix(notes);
    h.mix(createdAt);
    h.mix(creationIndex);
    h.mix(exportedAt);
    return h.result();
}

void Subclip::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("sourceVideoId", sourceVideoId);
    w.optionalField("label", label);
    w.field("inSeconds", inSeconds);
    w.field("outSeconds", outSeconds);
    w.field("selectedForExport", selectedForExport);
    w.field("rating", rating);
    w.field("favorite", favorite);
    w.optionalField("notes", notes);
    w.field("createdAt", createdAt);
    w.field("creationIndex", creationIndex);
    w.optionalField("exportedAt", exportedAt);
    w.endObject();
}

Subclip Subclip::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    Subclip s;
    s.id = required<std::string>(o, "id");
    s.sourceVideoId = required<std::string>(o, "sourceVideoId");
    s.label = optional<std::string>(o, "label");
    s.inSeconds = required<double>(o, "inSeconds");
    s.outSeconds = required<double>(o, "outSeconds");
    s.selectedForExport = required<bool>(o, "selectedForExport");
    s.rating = required<int64_t>(o, "rating");
    s.favorite = required<bool>(o, "favorite");
    s.notes = optional<std::string>(o, "notes");
    s.createdAt = required<Date>(o, "createdAt");
    s.creationIndex = required<int64_t>(o, "creationIndex");
    s.exportedAt = optional<Date>(o, "exportedAt");
    return s;
}

}  // namespace dorvik
