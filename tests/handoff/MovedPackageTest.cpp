// A hand-off package carried elsewhere: made, moved, opened through the store with the real project files and
// approved folders, then played and exported from its new place.
#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "export/ExportEngine.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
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

namespace {

// The store's services over the real project files and approved folders (kept in `root`).
ProjectStoreServices realFiles(const fs::path& root) {
    ProjectStoreServices services;
    services.io = std::make_shared<ProjectFileIO>();
    services.registry = std::make_shared<FakeRegistry>();
    services.backups = std::make_shared<FakeBackups>();
    services.approvedMediaRoots = std::make_shared<ApprovedMediaRootsStore>(root / "approved-media-roots.json");
    return services;
}

// Exports the whole clip as `name` into `folder`, with the project's approved folders.
ExportBatchResult exportWhole(ColorRenderService& colors, const VideoItem& clip, const fs::path& folder,
                              const std::string& name, ExportBatch::Mode mode,
                              const std::vector<std::string>& approved) {
    ExportRowJob job;
    job.id = "whole:" + clip.id;
    job.kind = ExportRowKind::wholeClip;
    job.sourcePath = clip.sourcePath;
    job.destinationPath = (folder / name).string();
    job.parentVideoId = clip.id;
    job.originalFilename = clip.fileName;
    job.proposedName = name;
    ExportBatchInput input;
    input.batch.id = "B1";
    input.batch.outputFolder = folder.string();
    input.batch.mode = mode;
    ExportEngine exporter(ExportEngine::standardServices(colors));
    const ExportBatchResult exported =
        await(exporter.run(input, {job}, approved, ExportDestination::open(folder), {}));
    QCoreApplication::processEvents();
    return exported;
}

}  // namespace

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

    ProjectStore store(realFiles(root));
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
    const std::vector<std::string> approved = store.approvedMediaRoots().roots(store.project()->filePath);
    const ExportBatchResult exported =
        exportWhole(colors, packaged, root / "delivery", "C0001.mp4", ExportBatch::Mode::accurateTranscode, approved);
    ASSERT_EQ(exported.failed.size(), 0u) << exported.failed.front().error;
    ASSERT_EQ(exported.succeeded.size(), 1u);
    EXPECT_TRUE(MediaAsset::hasVideoOrAudioTrack(exported.succeeded[0].destinationPath));
}

// A received package whose "media" is a link to a folder of the user's (beside it, or a parent folder that holds
// the user's other projects): opening it approves nothing, and an export and a hand-off of its clips are refused
// without copying a byte of what the link leads to.
TEST(MovedPackage, AMediaFolderThatIsALinkLeadsNoExportOrHandoffToTheUsersFiles) {
    struct Case {
        const char* what;
        bool relative;
    };
    for (const Case& c : {Case{"relative link", true}, Case{"absolute link to a parent folder", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path root = paths::standardized(dir.path());
        WorkerPool pool{1};
        LUTStore luts{root / "LUTs"};
        ColorRenderService colors{pool, luts};

        // The user's files, in the folder the link leads to (relative) or below it (a parent): a clip of another
        // project, named as the package's clip is.
        const fs::path linkTarget = c.relative ? root / "Downloads" / "footage" : root;
        const fs::path user = c.relative ? linkTarget : root / "Projects";
        const fs::path userClip = c.relative ? user / "C0001.MP4" : user / "Other" / "media" / "C0001.MP4";
        generateTestClip(userClip, 1.0, 64, 36);
        const auto userBefore = listing(user);

        // The package: its project names the copied clip in a "media" folder that is a link.
        const fs::path package = root / "Downloads" / "Trip";
        fs::create_directories(package);
        fs::create_directory_symlink(c.relative ? fs::path("../footage") : linkTarget, package / "media");
        Project sent;
        sent.id = newUuidString();
        sent.name = "Trip";
        VideoItem clip;
        clip.id = newUuidString();
        clip.sourcePath = "/Volumes/Sender/Trip/media/C0001.MP4";
        clip.sourceImportMode = SourceImportMode::copied;
        clip.fileName = "C0001.MP4";
        clip.durationSeconds = 1.0;
        clip.selectedForExport = true;
        sent.videos = ClipList(std::vector<VideoItem>{clip});
        const fs::path projectFile = package / "Trip.qvdorvik";
        ProjectFile::save(sent, projectFile, true);

        ProjectStore store(realFiles(root));
        await(store.open(projectFile));
        ASSERT_TRUE(store.project()) << store.lastError()->what();
        const std::vector<std::string> approved = store.approvedMediaRoots().roots(store.project()->filePath);
        EXPECT_TRUE(approved.empty());
        const VideoItem opened = store.project()->videos[0];
        // Even a clip that names the linked folder itself is refused.
        VideoItem throughLink = opened;
        throughLink.sourcePath = (package / "media" / userClip.lexically_relative(linkTarget)).string();
        const std::string notAuthorized =
            "Refused C0001.MP4: this source hasn't been authorized in this project. Import it (or the folder it's in) "
            "via File > Import, then try again.";
        // Reached through the link, the row names it.
        const std::string behindLink = "Refused C0001.MP4: it is reached through \u201C" + (package / "media").string() +
                                       "\u201D, a link to \u201C" + linkTarget.string() +
                                       "\u201D, which hasn't been authorized in this project. Import it (or the "
                                       "folder it's in) via File > Import, then try again.";

        for (const VideoItem& source : {opened, throughLink}) {
            const std::string refused = source.sourcePath == opened.sourcePath ? notAuthorized : behindLink;
            const ExportBatchResult exported =
                exportWhole(colors, source, root / "delivery", "C0001.MP4", ExportBatch::Mode::fastCopy, approved);
            ASSERT_EQ(exported.failed.size(), 1u);
            EXPECT_EQ(exported.failed[0].error, refused);

            HandoffClip handed;
            handed.video = source;
            handed.isWholeClipSelected = true;
            HandoffPlan plan;
            plan.sourceProjectFilePath = projectFile.string();
            plan.sourceCacheRoot = package / ".qvdorvik-cache";
            plan.destinationFolder = root / "handoffs";
            fs::create_directories(plan.destinationFolder);
            plan.projectName = "Trip again";
            plan.clips = {handed};
            SelectsHandoffEngine handoff(SelectsHandoffEngine::standardServices(colors, luts, {}));
            const HandoffResult made = await(handoff.run(plan, approved, {}));
            QCoreApplication::processEvents();
            ASSERT_EQ(made.failed.size(), 1u);
            EXPECT_EQ(made.failed[0].error, refused);
            EXPECT_TRUE(fs::is_empty(*made.packageFolder / "media"));
        }
        EXPECT_FALSE(fs::exists(root / "delivery" / "C0001.MP4"));
        EXPECT_EQ(listing(user), userBefore);
    }
}
