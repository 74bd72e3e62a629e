#include "model/LUTReference.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t LUTReference::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(name);
    h.mix(storedRelativePath);
    h.mix(originalFilename);
    h.mix(importedAt);
    h.mix(fileHash);
    h.mix(cubeSize);
    return h.result();
}

void LUTReference::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("name", name);
    w.field("storedRelativePath", storedRelativePath);
    w.field("originalFilename", originalFilename);
    w.field("importedAt", importedAt);
    w.optionalField("fileHash", fileHash);
    w.optionalField("cubeSize", cubeSize);
    w.endObject();
}

LUTReference LUTReference::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    LUTReference r;
    r.id = required<std::string>(o, "id");
    r.name = required<std::string>(o, "name");
    r.storedRelativePath = required<std::string>(o, "storedRelativePath");
    r.originalFilename = required<std::string>(o, "originalFilename");
    r.importedAt = required<Date>(o, "importedAt");
    r.fileHash = optional<std::string>(o, "fileHash");
    r.cubeSize = optional<int64_t>(o, "cubeSize");
    return r;
}

}  // namespace dorvik
