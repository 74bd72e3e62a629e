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

// The stored keys, in the order they are written and read.
constexpr std::array<std::string_view, 12> subclipKeys{
    "id", "sourceVideoId", "label", "inSeconds", "outSeconds", "selectedForExport", "rating", "favorite", "notes",
    "createdAt", "creationIndex", "exportedAt"};

Subclip Subclip::fromJson(const boost::json::value& v) {
    using namespace json;
    Fields f(asObject(v), subclipKeys);
    Subclip s;
    s.id = f.required<std::string>("id");
    s.sourceVideoId = f.required<std::string>("sourceVideoId");
    s.label = f.optional<std::string>("label");
    s.inSeconds = f.required<double>("inSeconds");
    s.outSeconds = f.required<double>("outSeconds");
    s.selectedForExport = f.required<bool>("selectedForExport");
    s.rating = f.required<int64_t>("rating");
    s.favorite = f.required<bool>("favorite");
    s.notes = f.optional<std::string>("notes");
    s.createdAt = f.required<Date>("createdAt");
    s.creationIndex = f.required<int64_t>("creationIndex");
    s.exportedAt = f.optional<Date>("exportedAt");
    return s;
}

}  // namespace dorvik
