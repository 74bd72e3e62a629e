// A legacy project file converted into a new one: the stored file path is checked as written, and the
// converted project is encoded at the current schema version. The file written must open as a project.
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ProjectFileError.h"
#include "model/ProjectMigration.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dorvik::Project project;
    try {
        project = dorvik::ProjectFile::decode(bytes, "/fuzz/Legacy.json", dorvik::ProjectFile::StoredFilePath::checked);
    } catch (const dorvik::ProjectLoadError&) {
        return 0;
    }
    project.filePath = "/fuzz/Converted.qvdorvik";
    project.schemaVersion = dorvik::ProjectMigration::currentSchemaVersion;
    const std::string converted = dorvik::encodeProjectJson(project);
    (void)dorvik::ProjectFile::decode(converted, project.filePath);
    return 0;
}
