#include "model/ExportBatch.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t ExportNamingOptions::hash() const {
    Hasher h;
    h.mix(keepOriginalForWholeVideos);
    h.mix(baseName);
    h.mix(includeShootDate);
    h.mix(includeOriginalFilename);
    h.mix(includeOriginalFileNumber);
    h.mix(numberingMode);
    h.mix(includeSubclipLabel);
    h.mix(includeSelectType);
    return h.result();
}

void ExportNamingOptions::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("keepOriginalForWholeVideos", keepOriginalForWholeVideos);
    w.optionalField("baseName", baseName);
    w.field("includeShootDate", includeShootDate);
    w.field("includeOriginalFilename", includeOriginalFilename);
    w.field("includeOriginalFileNumber", includeOriginalFileNumber);
    w.field("numberingMode", numberingMode);
    w.field("includeSubclipLabel", includeSubclipLabel);
    w.field("includeSelectType", includeSelectType);
    w.endObject();
}

ExportNamingOptions ExportNamingOptions::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    ExportNamingOptions n;
    n.keepOriginalForWholeVideos = required<bool>(o, "keepOriginalForWholeVideos");
    n.baseName = optional<std::string>(o, "baseName");
    n.includeShootDate = required<bool>(o, "includeShootDate");
    n.includeOriginalFilename = required<bool>(o, "includeOriginalFilename");
    n.includeOriginalFileNumber = required<bool>(o, "includeOriginalFileNumber");
    n.numberingMode = required<NumberingMode>(o, "numberingMode");
    n.includeSubclipLabel = required<bool>(o, "includeSubclipLabel");
    n.includeSelectType = required<bool>(o, "includeSelectType");
    return n;
}

std::size_t ExportBatch::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(outputFolder);
    h.mix(mode);
    h.mix(includeWholeVideoSelects);
    h.mix(includeSubclipSelects);
    h.mix(subclipHandleSeconds);
    h.mix(namingOptions);
    h.mix(createdAt);
    h.mix(completedAt);
    h.mix(succeededCount);
    h.mix(failedCount);
    h.mix(cancelledCount);
    h.mix(cancelled);
    h.mix(outputMode);
    return h.result();
}

void ExportBatch::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("outputFolder", outputFolder);
    w.field("mode", mode);
    w.field("includeWholeVideoSelects", includeWholeVideoSelects);
    w.field("includeSubclipSelects", includeSubclipSelects);
    w.field("subclipHandleSeconds", subclipHandleSeconds);
    w.field("namingOptions", namingOptions);
    w.field("createdAt", createdAt);
    w.optionalField("completedAt", completedAt);
    w.field("succeededCount", succeededCount);
    w.field("failedCount", failedCount);
    w.field("cancelledCount", cancelledCount);
    w.field("cancelled", cancelled);
    w.optionalField("outputMode", outputMode);
    w.endObject();
}

ExportBatch ExportBatch::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    ExportBatch b;
    b.id = required<std::string>(o, "id");
    b.outputFolder = required<std::string>(o, "outputFolder");
    b.mode = required<Mode>(o, "mode");
    b.includeWholeVideoSelects = required<bool>(o, "includeWholeVideoSelects");
    b.includeSubclipSelects = required<bool>(o, "includeSubclipSelects");
    b.subclipHandleSeconds = required<double>(o, "subclipHandleSeconds");
    b.namingOptions = required<ExportNamingOptions>(o, "namingOptions");
    b.createdAt = required<Date>(o, "createdAt");
    b.completedAt = optional<Date>(o, "completedAt");
    b.succeededCount = required<int64_t>(o, "succeededCount");
    b.failedCount = required<int64_t>(o, "failedCount");
    b.cancelledCount = required<int64_t>(o, "cancelledCount");
    b.cancelled = required<bool>(o, "cancelled");
    b.outputMode = optional<OutputMode>(o, "outputMode");
    return b;
}

}  // namespace dorvik
