// A selects file from a triage application, read as the importer reads it: the file beside the footage it
// lists, then the checks of the project it would make. The importer takes only a path, so each input is
// written to a file in a folder that holds a few clips, a subfolder and a link that leads out of it.
#include "FuzzFiles.h"
#include "QuietLog.h"
#include "import/SelloSelectsImporter.h"
#include "model/Project.h"
#include "model/ProjectValidation.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const fs::path& selectsFile() {
    static const fs::path file = [] {
        const fs::path folder = dorvik::fuzz::runFolder() / "card";
        fs::create_directories(folder / "day1");
        fs::create_directories(dorvik::fuzz::runFolder() / "outside");
        for (const char* name : {"A001.mov", "day1/B002.mp4", "C003.MXF"})
            dorvik::fuzz::writeInput(folder / name, reinterpret_cast<const std::uint8_t*>("clip"), 4);
        dorvik::fuzz::writeInput(dorvik::fuzz::runFolder() / "outside/D004.mov",
                                 reinterpret_cast<const std::uint8_t*>("clip"), 4);
        fs::create_symlink("../outside", folder / "out");
        return folder / "selects.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvik::fuzz::silenceLog();
    dorvik::fuzz::writeInput(selectsFile(), data, size);
    try {
        auto result = dorvik::SelloSelectsImporter::importSelects(selectsFile());
        dorvik::Project project;
        project.id = "6F1C2A3B-8D4E-4F5A-9B6C-7D8E9F0A1B2C";
        project.videos = dorvik::ClipList(std::move(result.videos));
        dorvik::validateResourceLimits(project);
        dorvik::validateIdentifiers(project);
    } catch (const dorvik::SelloSelectsImporter::ImportError&) {
    } catch (const dorvik::ProjectValidationError&) {
    }
    return 0;
}
