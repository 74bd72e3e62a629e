// A hand-off package carried elsewhere: made, moved, opened through the store with the real project files and
// approved folders, then played and exported from its new place.
#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "export/ExportEngine.h"
#include "model/Project.h"
#include "platform/WorkerPool.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/ProjectFileIO.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(MovedPackage, OpensPlaysAndExportsFromWhereverItWasMovedTo) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    WorkerPool pool{1};
    LUTStore luts{root / "LUTs"};
    ColorRenderService colors{pool, luts};

    // A package of one clip with its camera sidecar and HD copy.
    const fs::path card = root / "card";
    generateTestClip(card / "C0001.MP4", 1.0, 64, 36);
    writeFile(card / "C0001M01.XML", R"(<NonRealTimeMeta><Clip name="C0001"/></NonRealTimeMeta>)");
    HandoffClip clip;
    clip.video.id = newUuidString();
    clip.video.sourcePath = (card / "C0001.MP4").string();
    clip.video.fileName = "C0001.MP4";
    clip.video.parentFolder = card.string();
    clip.video.durationSeconds = 1.0;
    clip.video.sidecarPath = (card / "C0001M01.XML").string();
    clip.video.sidecarType = SidecarType::xml;
    clip.isWholeClipSelected = true;
    HandoffPlan plan;
    plan.sourceProjectFilePath = (root / "Source.qvdorvik").string();
    plan.sourceCacheRoot = root / ".qvdorvik-cache";
    plan.destinationFolder = root / "out";
    fs::create_directories(plan.destinationFolder);
    plan.projectName = "Trip";
    plan.outputMode = HandoffOutputMode::primaryAndHd;
    plan.clips = {clip};
    SelectsHandoffEngine handoff(SelectsHandoffEngine::standardServices(colors, luts, {}));
    const HandoffResult made = await(handoff.run(plan, {card.string()}, {}));
    QCoreApplication::processEvents();
    ASSERT_EQ(made.failed, std::vector<HandoffRowFailure>{});
    ASSERT_TRUE(made.projectFilePath);

    // Carried to another disk under another folder name; the first place is gone.
    const fs::path moved = root / "elsewhere" / "Trip from the shoot";
    fs::create_directories(moved.parent_path());
    fs::rename(root / "out" / "Trip", moved);
    const fs::path media = moved / "media";

    ProjectStoreServices services;
    services.io = std::make_shared<ProjectFileIO>();
    services.registry = std::make_shared<FakeRegistry>();
    services.backups = std::make_shared<FakeBackups>();
    services.approvedMediaRoots = std::make_shared<ApprovedMediaRootsStore>(root / "approved-media-roots.json");
    ProjectStore store(services);
    await(store.open(moved / "Trip.qvdorvik"));
    ASSERT_TRUE(store.project()) << store.lastError()->what();
    ASSERT_EQ(store.project()->videos.size(), 1u);
    const VideoItem packaged = store.project()->videos[0];
    EXPECT_EQ(packaged.sourcePath, (media / "C0001.MP4").string());
    EXPECT_EQ(packaged.hdPath, (media / "HD" / "C0001.mp4").string());
    EXPECT_EQ(packaged.sidecarPath, (media / "C0001.XML").string());
    EXPECT_TRUE(fs::is_regular_file(*packaged.hdPath));
    EXPECT_TRUE(fs::is_regular_file(*packaged.sidecarPath));

    // It plays: a picture decodes from the moved file.
    const FrameGrabber::Result picture = await(FrameGrabber(packaged.sourcePath).image(MediaTime::fromSeconds(0.5, 600)));
    ASSERT_TRUE(picture.ok()) << picture.error->what();
    EXPECT_FALSE(picture.image.isNull());

    // And exports, with the folders the project now approves.
    ExportRowJob job;
    job.id = "whole:" + packaged.id;
    job.kind = ExportRowKind::wholeClip;
    job.sourcePath = packaged.sourcePath;
    job.destinationPath = (root / "delivery" / "C0001.mp4").string();
    job.parentVideoId = packaged.id;
    job.originalFilename = packaged.fileName;
    job.proposedName = "C0001.mp4";
    ExportBatchInput input;
    input.batch.id = "B1";
    input.batch.outputFolder = (root / "delivery").string();
    input.batch.mode = ExportBatch::Mode::accurateTranscode;
    ExportEngine exporter(ExportEngine::standardServices(colors));
    const std::vector<std::string> approved = store.approvedMediaRoots().roots(store.project()->filePath);
    const ExportBatchResult exported = await(exporter.run(input, {job}, approved, {}));
    QCoreApplication::processEvents();
    ASSERT_EQ(exported.failed.size(), 0u) << exported.failed.front().error;
    ASSERT_EQ(exported.succeeded.size(), 1u);
    EXPECT_TRUE(MediaAsset::hasVideoOrAudioTrack(exported.succeeded[0].destinationPath));
}
