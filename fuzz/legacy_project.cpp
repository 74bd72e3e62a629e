// A legacy project file converted into a new one: the stored file path is checked as written, and the
// converted project is encoded at the current schema version.
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ProjectFileError.h"
#include "model/ProjectMigration.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        dorvik::Project project = dorvik::ProjectFile::decode(bytes, "/fuzz/Legacy.json",
                                                              dorvik::ProjectFile::StoredFilePath::checked);
        project.filePath = "/fuzz/Converted.qvdorvik";
        project.schemaVersion = dorvik::ProjectMigration::currentSchemaVersion;
        (void)dorvik::encodeProjectJson(project);
    } catch (const dorvik::ProjectLoadError&) {
    }
    return 0;
}
