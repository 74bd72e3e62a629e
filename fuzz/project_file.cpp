// A project file opened from disk: pre-scans, parse, migration, decoding, validation and repairs, then the
// encoding a save of the opened project runs.
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ProjectFileError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const dorvik::Project project = dorvik::ProjectFile::decode(bytes, "/fuzz/Project.qvdorvik");
        (void)dorvik::encodeProjectJson(project);
    } catch (const dorvik::ProjectLoadError&) {
    }
    return 0;
}
