// The one camera-sidecar rule, run through the import, the export and the hand-off with the same table of cases.
#include "export/CameraSidecarCopy.h"
#include "handoff/CacheCarryOver.h"
#include "import_ui/ImportRig.h"
#include "import/ImportScanner.h"

#include "support/CameraSidecarCases.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// Each case in a folder of its own: the clip (a few bytes: the rule never reads it) and its sidecar.
struct CaseFolder {
    fs::path clip;
    fs::path sidecar;
    CaseFolder(const fs::path& root, std::size_t index, const CameraSidecarCase& c)
        : clip(root / ("case" + std::to_string(index)) / c.clip), sidecar(clip.parent_path() / c.sidecar) {
        writeFile(clip, "video " + std::to_string(index));
        writeFile(sidecar, c.content);
    }
};

// Copies each case's sidecar into a fresh folder with `copy`, which gives the file it meant to write and whether
// it reports a copy: both must agree with the table.
void expectCopiesOfTheAccepted(
    const std::function<std::pair<fs::path, bool>(const CaseFolder& folder, const fs::path& into)>& copy) {
    const auto cases = cameraSidecarCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TempDir dir;
        const CaseFolder folder(dir.path(), i, cases[i]);
        const fs::path into = dir / "out";
        fs::create_directories(into / "media");
        const auto [target, copied] = copy(folder, into);
        EXPECT_EQ(copied, cases[i].accepted) << cases[i].what;
        EXPECT_EQ(fs::exists(target), cases[i].accepted) << cases[i].what;
    }
}

}  // namespace

TEST(CameraSidecarRuleTable, TheImportAttachesExactlyTheAcceptedSidecars) {
    ImportRig t;
    t.vm->setMode(SourceImportMode::inPlace);
    const auto cases = cameraSidecarCases();
    std::vector<ScannedVideo> videos;
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseFolder folder(t.footage.path(), i, cases[i]);
        // Paired as the scan pairs, by name alone; a scan would not pair the .txt file, a stored project might.
        ScannedVideo video = ImportRig::video(folder.clip, "", folder.sidecar);
        video.sidecarType = ImportScanner::sidecarType(ImportScanner::extension(cases[i].sidecar));
        videos.push_back(video);
        if (!cases[i].accepted) refused.push_back(cases[i].sidecar);
    }
    t.preview(videos);
    // The preview promises exactly the sidecars the import then attaches.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto row = std::find_if(t.vm->previewRows().begin(), t.vm->previewRows().end(),
                                      [&](const ImportPreviewRow& r) { return r.id == videos[i].id; });
        ASSERT_NE(row, t.vm->previewRows().end()) << cases[i].what;
        EXPECT_EQ(row->proposedSidecarName.has_value(), cases[i].accepted) << cases[i].what;
    }
    t.runImport();

    const Project& project = *t.store.project();
    ASSERT_EQ(project.videos.size(), cases.size());
    // The preview lists rows by file name, so the clips are found by name rather than by case order.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto found = std::find_if(project.videos.begin(), project.videos.end(),
                                        [&](const VideoItem& v) {
                                            const std::string folder = "/case" + std::to_string(i) + "/";
                                            return v.sourcePath.find(folder) != std::string::npos ||
                                                   v.originalSourcePath.value_or("").find(folder) != std::string::npos;
                                        });
        ASSERT_NE(found, project.videos.end()) << cases[i].what;
        const VideoItem& clip = *found;
        ASSERT_EQ(clip.fileName, cases[i].clip) << cases[i].what;
        EXPECT_EQ(clip.sidecarPath.has_value(), cases[i].accepted) << cases[i].what;
        EXPECT_EQ(clip.sidecarType.has_value(), cases[i].accepted) << cases[i].what;
    }
    std::vector<std::string> refusedNames = t.vm->refusedSidecars();
    std::sort(refusedNames.begin(), refusedNames.end());
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(refusedNames, refused);
    EXPECT_EQ(t.vm->sidecarsImportedCount(), int(cases.size() - refused.size()));
    EXPECT_TRUE(t.vm->failures().empty());
}

TEST(CameraSidecarRuleTable, TheExportCopiesExactlyTheAcceptedSidecars) {
    expectCopiesOfTheAccepted([](const CaseFolder& folder, const fs::path& out) {
        const fs::path destination = out / ("Export_01" + folder.sidecar.extension().string());
        try {
            CameraSidecarCopy::copySidecar(folder.sidecar.string(), destination.string(), folder.clip.string(),
                                           out.string());
            return std::pair{destination, true};
        } catch (const CameraSidecarCopy::SidecarCopyError&) {
            return std::pair{destination, false};
        }
    });
}

TEST(CameraSidecarRuleTable, TheHandoffCarriesExactlyTheAcceptedSidecars) {
    expectCopiesOfTheAccepted([](const CaseFolder& folder, const fs::path& package) {
        const fs::path media = package / "media" / "Interview_001.mp4";
        const std::optional<std::string> leftOut =
            SelectsHandoff::copyCameraSidecar(folder.sidecar.string(), folder.clip.string(), media, package);
        return std::pair{media.parent_path() / ("Interview_001" + folder.sidecar.extension().string()), !leftOut};
    });
}
