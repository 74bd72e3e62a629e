/*
 * Hashes a recent-projects row and carries it to and from JSON. Writing and reading use the same
 * five keys, so a key changed on one side must change on the other.
 */
#include "store/ProjectSummary.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <functional>

namespace dorvik {

std::size_t ProjectSummary::hash() const {
    std::size_t h = 0;
    // Each step folds in the hash so far, so the order of fields matters: swapping id and name
    // normally gives another hash.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(id));
    mix(std::hash<std::string>{}(filePath));
    mix(std::hash<std::string>{}(name));
    // Hashes the tick count, a plain number.
    mix(std::hash<Date::rep>{}(lastOpenedAt.time_since_epoch().count()));
    mix(std::hash<int64_t>{}(videoCount));
    return h;
}

void ProjectSummary::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("filePath", filePath);
    w.field("name", name);
    w.field("lastOpenedAt", lastOpenedAt);
    w.field("videoCount", videoCount);
    w.endObject();
}

ProjectSummary ProjectSummary::fromJson(const boost::json::value& v) {
    const auto& o = json::asObject(v);
    ProjectSummary s;
    s.id = json::required<std::string>(o, "id");
    s.filePath = json::required<std::string>(o, "filePath");
    s.name = json::required<std::string>(o, "name");
    s.lastOpenedAt = json::required<Date>(o, "lastOpenedAt");
    s.videoCount = json::required<int64_t>(o, "videoCount");
    return s;
}

}  // namespace dorvik
