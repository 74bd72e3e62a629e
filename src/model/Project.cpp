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

// The stored keys, in the order they are written and read.
constexpr std::array<std::string_view, 16> projectKeys{
    "id", "name", "filePath", "rootFolders", "videos", "exportBatches", "derivatives", "logFormatBackfillCompleted",
    "projectName", "shootDate", "clientOrSeries", "location", "notes", "createdAt", "updatedAt", "schemaVersion"};

Project Project::fromJson(const boost::json::value& v) {
    using namespace json;
    Fields f(asObject(v), projectKeys);
    Project p;
    p.id = f.required<std::string>("id");
    p.name = f.required<std::string>("name");
    p.filePath = f.required<std::string>("filePath");
    p.rootFolders = f.required<std::vector<std::string>>("rootFolders");
    p.videos = f.required<ClipList>("videos");
    p.exportBatches = f.required<std::vector<ExportBatch>>("exportBatches");
    p.derivatives = f.required<std::vector<Derivative>>("derivatives");
    p.logFormatBackfillCompleted = f.optional<bool>("logFormatBackfillCompleted");
    p.projectName = f.optional<std::string>("projectName");
    p.shootDate = f.optional<std::string>("shootDate");
    p.clientOrSeries = f.optional<std::string>("clientOrSeries");
    p.location = f.optional<std::string>("location");
    p.notes = f.optional<std::string>("notes");
    p.createdAt = f.required<Date>("createdAt");
    p.updatedAt = f.required<Date>("updatedAt");
    p.schemaVersion = f.required<int64_t>("schemaVersion");
    return p;
}

std::string encodeProjectJson(const Project& project) {
    return encodeJsonText(project);
}

}  // namespace dorvik
