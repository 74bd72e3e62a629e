// The run with its real rows on tiny generated clips: the stub, the final project and a cancel mid-run.
#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "platform/WorkerPool.h"
#include "model/ProjectFile.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

struct Rig {
    TempDir dir;
    fs::path root = paths::standardized(dir.path());
    fs::path card = root / "card";
    fs::path out = root / "out";
    WorkerPool pool{1};
    LUTStore luts{root / "LUTs"};
    ColorRenderService colors{pool, luts};

    Rig() {
        fs::create_directories(card);
        fs::create_directories(out);
    }

    HandoffClip clip(const std::string& name, int subclips) const {
        const fs::path file = card / name;
        generateTestClip(file, 1.0, 64, 36);
        HandoffClip clip;
        clip.video.id = newUuidString();
        clip.video.sourcePath = file.string();
        clip.video.fileName = name;
        clip.video.parentFolder = card.string();
        clip.video.durationSeconds = 1.0;
        clip.video.fileSizeBytes = static_cast<int64_t>(fs::file_size(file));
        clip.isWholeClipSelected = true;
        for (int i = 1; i <= subclips; ++i) {
            Subclip subclip;
            subclip.id = newUuidString();
            subclip.sourceVideoId = clip.video.id;
            subclip.inSeconds = 0.2;
            subclip.outSeconds = 0.6;
            subclip.creationIndex = i;
            clip.standaloneSubclips.push_back(subclip);
        }
        return clip;
    }

    HandoffPlan plan(ExportBatch::Mode mode) const {
        HandoffPlan plan;
        plan.sourceProjectFilePath = (root / "Source.qvdorvik").string();
        plan.sourceCacheRoot = root / ".qvdorvik-cache";
        plan.destinationFolder = out;
        plan.projectName = "Trip";
        plan.notes = "Day 1";
        plan.mode = mode;
        plan.clips = {clip("A001.mp4", 2), clip("B002.mp4", 1)};
        return plan;
    }
};

}  // namespace

TEST(PackageRun, TheStubComesFirstAndTheFinalProjectReplacesIt) {
    Rig rig;
    SelectsHandoffEngine engine(SelectsHandoffEngine::standardServices(rig.colors, rig.luts, {}));
    const fs::path projectFile = rig.out / "Trip" / "Trip.qvdorvik";
    std::optional<Project> stub;
    const auto plan = rig.plan(ExportBatch::Mode::fastCopy);
    const auto result = await(engine.run(plan, {rig.card.string()}, [&](const HandoffProgress&) {
        if (!stub) stub = ProjectFile::load(projectFile);
    }));
    QCoreApplication::processEvents();

    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->notes, "Day 1\n\n[Quivane Dorvik stub manifest \xE2\x80\x94 incomplete handoff. Rerun the handoff to "
                           "populate.]");
    EXPECT_EQ(stub->videos.size(), 0u);
    EXPECT_EQ(stub->schemaVersion, 10);

    ASSERT_EQ(result.failed, std::vector<HandoffRowFailure>{});
    ASSERT_EQ(result.projectFilePath, projectFile);
    const Project final = ProjectFile::load(projectFile);
    EXPECT_NE(final.id, stub->id);
    EXPECT_EQ(final.schemaVersion, 10);
    EXPECT_EQ(final.notes, "Day 1");
    EXPECT_EQ(final.createdAt, final.updatedAt);
    EXPECT_EQ(final.videos.size(), 5u);
    EXPECT_EQ(final.filePath, projectFile.string());
}

TEST(PackageRun, ACancelMidRunLeavesOneEntryPerRowAndAProjectOfWhatWasDone) {
    struct Case {
        const char* what;
        ExportBatch::Mode mode;
        int requests;  // at the first report of the first row
        std::size_t succeeded;
    };
    const Case cases[] = {
        {"graceful: the copy in flight finishes", ExportBatch::Mode::fastCopy, 1, 1},
        {"hard: the transcode in flight stops", ExportBatch::Mode::accurateTranscode, 2, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        SelectsHandoffEngine engine(SelectsHandoffEngine::standardServices(rig.colors, rig.luts, {}));
        const auto plan = rig.plan(c.mode);
        bool asked = false;
        const auto result = await(engine.run(plan, {rig.card.string()}, [&](const HandoffProgress&) {
            if (asked) return;
            asked = true;
            for (int i = 0; i < c.requests; ++i) engine.cancel();
        }));
        QCoreApplication::processEvents();

        ASSERT_EQ(result.generalError, std::nullopt) << c.what;
        EXPECT_EQ(static_cast<int64_t>(result.succeeded.size() + result.failed.size()), plan.rowCount()) << c.what;
        EXPECT_EQ(result.succeeded.size(), c.succeeded) << c.what;
        EXPECT_EQ(result.cancelledCount, plan.rowCount() - static_cast<int64_t>(c.succeeded)) << c.what;
        EXPECT_TRUE(result.cancelled) << c.what;
        for (const auto& failure : result.failed) EXPECT_EQ(failure.error, "Cancelled") << c.what;
        ASSERT_TRUE(result.projectFilePath) << c.what;
        EXPECT_EQ(ProjectFile::load(*result.projectFilePath).videos.size(), c.succeeded) << c.what;
    }
}
