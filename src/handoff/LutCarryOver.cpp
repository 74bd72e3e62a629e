#include "handoff/LutCarryOver.h"

#include "import/ImportCopier.h"
#include "model/FileNameSafety.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/TemporaryName.h"

#include <set>
#include <system_error>

namespace dorvik::SelectsHandoff {

namespace fs = std::filesystem;

const std::string_view kLutReadme =
    "LUTs used by clips in this project\n"
    "===================================\n"
    "These `.cube` files are referenced by `colorAdjustment.lutId` on\n"
    "one or more clips. To make them available in Quivane Dorvik on\n"
    "this machine, open the project, switch to Color mode, and use\n"
    "Import LUT\u2026 for each `.cube` you want to install.";

std::vector<std::string> copyReferencedLUTs(
    const HandoffPlan& plan, const std::function<std::optional<fs::path>(const std::string&)>& resolveLut,
    const OpenFolder& package) {
    // Every clip counts, whatever became of its rows; the grade's on/off switch does not matter. An id that
    // could not serve as a file name would place its copy outside "luts", so it is never carried.
    std::set<std::string> ids;
    for (const auto& clip : plan.clips) {
        const auto& grade = clip.video.colorAdjustment;
        if (grade && grade->lutId && isSafeIdentifier(*grade->lutId)) ids.insert(*grade->lutId);
    }
    std::vector<std::string> leftOut;
    if (ids.empty()) return leftOut;

    // A "luts" that is a link is not written through: the LUTs are left out, as when the folder cannot be made.
    OpenFolder folder;
    std::string folderRefused;
    try {
        folder = package.makeBelowNoLinks("luts");
    } catch (const std::exception& e) {
        folderRefused = e.what();
    }
    std::error_code ignored;

    int carried = 0;
    for (const auto& id : ids) {
        std::optional<fs::path> source;
        try {
            if (resolveLut) source = resolveLut(id);
        } catch (const std::exception&) {
            source.reset();
        }
        if (!source || !fs::exists(*source, ignored)) continue;
        // An existing copy stays; a failed copy still counts, so the README may outnumber the files. The copy is
        // whole or absent, also on a drive that refuses what a plain file copy asks of it (a mode, a hard link).
        const std::string file = id + ".cube";
        try {
            if (folder)
                ImportCopier::copyBlocking(*source, folder, file, {}, {}, ImportCopier::Existing::refuse);
            else
                leftOut.push_back(file + ": " + folderRefused);
        } catch (const std::exception& e) {
            leftOut.push_back(file + ": " + e.what());
        }
        ++carried;
    }
    if (carried == 0 || !folder) return leftOut;
    try {
        AtomicFileWriter readme(folder, "README.txt", temporary_name::forReplacing("README.txt"));
        readme.write(kLutReadme);
        readme.commitWithoutReplacing();
    } catch (const std::exception&) {
        // The LUTs stay without their README.
    }
    return leftOut;
}

}  // namespace dorvik::SelectsHandoff
