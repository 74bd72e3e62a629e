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

void copyReferencedLUTs(const HandoffPlan& plan,
                        const std::function<std::optional<fs::path>(const std::string&)>& resolveLut,
                        const OpenFolder& package) {
    // Every clip counts, whatever became of its rows; the grade's on/off switch does not matter. An id that
    // could not serve as a file name would place its copy outside "luts", so it is never carried.
    std::set<std::string> ids;
    for (const auto& clip : plan.clips) {
        const auto& grade = clip.video.colorAdjustment;
        if (grade && grade->lutId && isSafeIdentifier(*grade->lutId)) ids.insert(*grade->lutId);
    }
    if (ids.empty()) return;

    // A "luts" that is a link is not written through: the LUTs are left out, as when the folder cannot be made.
    OpenFolder folder;
    try {
        folder = package.below("luts", true);
    } catch (const std::exception&) {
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
        try {
            if (folder) ImportCopier::copyBlocking(*source, folder, id + ".cube", {}, {}, ImportCopier::Existing::refuse);
        } catch (const std::exception&) {
        }
        ++carried;
    }
    if (carried == 0 || !folder) return;
    try {
        AtomicFileWriter readme(folder, "README.txt", temporary_name::forReplacing("README.txt"));
        readme.write(kLutReadme);
        readme.commitWithoutReplacing();
    } catch (const std::exception&) {
        // The LUTs stay without their README.
    }
}

}  // namespace dorvik::SelectsHandoff
