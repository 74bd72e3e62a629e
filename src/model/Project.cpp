#include "model/Project.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t Project::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(name);
    h.mix(filePath);
    h.mix(rootFolders);
    h.mix(uint64_t(videos.size()));
    for (const auto& clip : videos) h.mix(clip);
    h.mix(exportBatches);
    h.mix(derivatives);
    h.mix(logFormatBackfillCompleted);
    h.mix(projectName);
    h.mix(shootDate);
    h.mix(clientOrSeries);
    h.mix(location);
    h.mix(notes);
    h.mix(createdAt);
    h.mix(updatedAt);
    h.mix(schemaVersion);
    return h.result();
}

void Project::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("name", name);
    w.field("filePath", filePath);
    w.field("rootFolders", rootFolders);
    w.field("videos", videos);
    w.field("exportBatches", exportBatches);
    w.field("derivatives", derivatives);
    w.optionalField("logFormatBackfillCompleted", logFormatBackfillCompleted);
    w.optionalField("projectName", projectName);
    w.optionalField("shootDate", shootDate);
    w.optionalField("clientOrSeries", clientOrSeries);
    w.optionalField("location", location);
    w.optionalField("notes", notes);
    w.field("createdAt", createdAt);
    w.field("updatedAt", updatedAt);
    w.field("schemaVersion", schemaVersion);
    w.endObject();
}

Project Project::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    Project p;
    p.id = required<std::string>(o, "id");
    p.name = required<std::string>(o, "name");
    p.filePath = required<std::string>(o, "filePath");
    p.rootFolders = required<std::vector<std::string>>(o, "rootFolders");
    p.videos = required<ClipList>(o, "videos");
    p.exportBatches = required<std::vector<ExportBatch>>(o, "exportBatches");
    p.derivatives = required<std::vector<Derivative>>(o, "derivatives");
    p.logFormatBackfillCompleted = optional<bool>(o, "logFormatBackfillCompleted");
    p.projectName = optional<std::string>(o, "projectName");
    p.shootDate = optional<std::string>(o, "shootDate");
    p.clientOrSeries = optional<std::string>(o, "clientOrSeries");
    p.location = optional<std::string>(o, "location");
    p.notes = optional<std::string>(o, "notes");
    p.createdAt = required<Date>(o, "createdAt");
    p.updatedAt = required<Date>(o, "updatedAt");
    p.schemaVersion = required<int64_t>(o, "schemaVersion");
    return p;
}

std::string encodeProjectJson(const Project& project) {
    return encodeJsonText(project);
}

}  // namespace dorvik
