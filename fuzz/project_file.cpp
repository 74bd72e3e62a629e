// A project file opened from disk: pre-scans, parse, migration, decoding, validation and repairs. What opens
// must save and open again with the same clips and subclips: a project that could not be reopened after a
// save would be lost.
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ProjectFileError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::size_t subclipCount(const dorvik::Project& project) {
    std::size_t count = 0;
    for (const auto& clip : project.videos) count += clip.subclips.size();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char* const file = "/fuzz/Project.qvdorvik";
    dorvik::Project project;
    try {
        project = dorvik::ProjectFile::decode(bytes, file);
    } catch (const dorvik::ProjectLoadError&) {
        return 0;
    }
    const std::string saved = dorvik::encodeProjectJson(project);
    const dorvik::Project reopened = dorvik::ProjectFile::decode(saved, file);
    if (reopened.videos.size() != project.videos.size() || subclipCount(reopened) != subclipCount(project))
        std::abort();
    return 0;
}
