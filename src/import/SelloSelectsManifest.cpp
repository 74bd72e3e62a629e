/*
 * Decodes the selects JSON key by key into the manifest and its clips. Only presence and type are
 * settled here; SelloSelectsImporter judges the format, version, ratings and decision words
 * afterwards.
 */
#include "import/SelloSelectsManifest.h"

#include "model/JsonRead.h"

namespace dorvik {

SelloSelectsClip SelloSelectsClip::fromJson(const boost::json::value& v) {
    const auto& o = json::asObject(v);
    SelloSelectsClip c;
    c.relativePath = json::optional<std::string>(o, "relativePath");
    // Required even beside a relativePath, though the importer uses it as the clip's path only
    // when relativePath is absent.
    c.fileName = json::required<std::string>(o, "fileName");
    c.rating = json::optional<int64_t>(o, "rating");
    c.decision = json::optional<std::string>(o, "decision");
    c.favorite = json::optional<bool>(o, "favorite");
    c.notes = json::optional<std::string>(o, "notes");
    return c;
}

SelloSelectsManifest SelloSelectsManifest::fromJson(const boost::json::value& v) {
    const auto& o = json::asObject(v);
    SelloSelectsManifest m;
    m.format = json::required<std::string>(o, "format");
    m.version = json::required<int64_t>(o, "version");
    m.generatedBy = json::optional<std::string>(o, "generatedBy");
    m.generatedAt = json::optional<std::string>(o, "generatedAt");
    m.clips = json::required<std::vector<SelloSelectsClip>>(o, "clips");
    return m;
}

}  // namespace dorvik
