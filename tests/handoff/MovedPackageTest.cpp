// A hand-off package carried elsewhere: made, moved, opened through the store with the real project files and
// approved folders, then played and exported from its new place.
#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "export/ExportEngine.h"
#include "model/ContentHasher.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "platform/WorkerPool.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/MediaSourceGuard.h"
#include "store/ProjectFileIO.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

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

// Exports the whole clip as `name` into `folder`, with the project's approved folders; `foreign` as the export screen
// marks a row whose clip points at a file the open found not to be its own.
ExportBatchResult exportWhole(ColorRenderService& colors, const VideoItem& clip, const fs::path& folder,
                              const std::string& name, ExportBatch::Mode mode,
                              const std::vector<std::string>& approved, bool foreign = false) {
    ExportRowJob job;
    job.sourceIsForeign = foreign;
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

namespace {

// The footage the cases share: two cards' C0001.MP4 of one size and other bytes, each card's C0002.MP4, and a longer
// take that replaces a file by one of another size.
struct Cards {
    fs::path a1, b1, a2, longer;
};

// `from` with one byte in its middle (the coded pictures) changed: same name and size, other content.
void placeSameSizeOtherBytes(const fs::path& from, const fs::path& to) {
    std::string bytes = readFile(from);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    writeFile(to, bytes);
}

void place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A clip copied into a project, with the size and fingerprint the import records (or no fingerprint).
VideoItem copiedClip(const fs::path& file, bool fingerprinted) {
    VideoItem clip;
    clip.id = newUuidString();
    clip.sourcePath = file.string();
    clip.sourceImportMode = SourceImportMode::copied;
    clip.fileName = file.filename().string();
    clip.parentFolder = file.parent_path().string();
    clip.durationSeconds = 1.0;
    clip.fileSizeBytes = int64_t(fs::file_size(file));
    if (fingerprinted) clip.contentHash = ContentHasher::quickFingerprint(file);
    clip.selectedForExport = true;
    return clip;
}

// A project saved in `folder` whose clips were copied from `footage` into its media folder under their names.
fs::path projectIn(const fs::path& folder, const std::vector<std::pair<fs::path, std::string>>& footage,
                   bool fingerprinted = true) {
    std::vector<VideoItem> clips;
    for (const auto& [card, name] : footage) {
        place(card, folder / "media" / name);
        clips.push_back(copiedClip(folder / "media" / name, fingerprinted));
    }
    Project project;
    project.id = newUuidString();
    project.name = "Shoot";
    project.videos = ClipList(std::move(clips));
    ProjectFile::save(project, folder / "Shoot.qvdorvik", true);
    return folder / "Shoot.qvdorvik";
}

// What a test expects of one clip once the project is open: the file it plays, the file a save names, and the file
// whose bytes an export writes for it (none: the row is refused as `refusal`).
struct ClipOutcome {
    fs::path takes;
    fs::path saved;
    std::optional<fs::path> exportsBytesOf;
    std::optional<MediaSourceGuard::RejectionKind> refusal = {};
};

struct Scene {
    fs::path open;
    std::vector<ClipOutcome> clips;  // in the project's clip order
    bool savedAtOnce = false;        // the open saves its re-points at once
    std::optional<QString> notice = {};
};

struct Fixture {
    fs::path root;
    const Cards& cards;
    ColorRenderService& colors;
    LUTStore& luts;

    // A hand-off package of whole clips from the cards' `sources` (used in place by the source project), named by
    // `naming`, made in `root`/out; its folder.
    // `afterImport` runs once the clips are recorded, before the hand-off: a source changed in between.
    fs::path package(const std::vector<fs::path>& sources, bool fingerprinted,
                     ExportNamingOptions naming = ExportNamingOptions::startingValues(),
                     const std::function<void()>& afterImport = {}) const {
        HandoffPlan plan;
        std::vector<std::string> approved;
        for (const fs::path& source : sources) {
            HandoffClip clip;
            clip.video = copiedClip(source, fingerprinted);
            clip.video.sourceImportMode = SourceImportMode::inPlace;
            clip.isWholeClipSelected = true;
            plan.clips.push_back(clip);
            approved.push_back(paths::standardized(source.parent_path()).string());
        }
        if (afterImport) afterImport();
        plan.sourceProjectFilePath = (root / "Source.qvdorvik").string();
        plan.sourceCacheRoot = root / ".qvdorvik-cache";
        plan.destinationFolder = root / "out";
        fs::create_directories(plan.destinationFolder);
        plan.projectName = "Trip";
        plan.naming = naming;
        SelectsHandoffEngine handoff(SelectsHandoffEngine::standardServices(colors, luts, {}));
        const HandoffResult made = await(handoff.run(plan, approved, {}));
        QCoreApplication::processEvents();
        EXPECT_EQ(made.failed, std::vector<HandoffRowFailure>{});
        EXPECT_TRUE(made.projectFilePath);
        return *made.packageFolder;
    }
};

// The open's notice of one clip for which no file found is its own.
QString notOwnNotice(const char* name) {
    return QStringLiteral("No file found for \u201C%1\u201D, at its stored path or in the project's media folder, is "
                          "the one the project recorded for it: the clip is not played, exported or handed off.")
        .arg(QString::fromUtf8(name));
}

const auto notApproved = MediaSourceGuard::RejectionKind::notApproved;
const auto notItsOwn = MediaSourceGuard::RejectionKind::notItsOwnFile;

}  // namespace

// The file each clip of a copied, moved or received project takes is its own, known by where it lay below the media
// folder the project was saved with and by the size and fingerprint the project recorded: never a file that merely
// shares its name or size. Each case says which file the clip takes, what a save writes for it, and what an export
// writes (the bytes of which file) or why it refuses.
TEST(MovedPackage, EachClipTakesItsOwnFileAndExportsItsBytes) {
    TempDir shared;
    const fs::path footage = paths::standardized(shared.path());
    Cards cards{footage / "cardA" / "C0001.MP4", footage / "cardB" / "C0001.MP4", footage / "cardA" / "C0002.MP4",
                footage / "long" / "C0002.MP4"};
    generateTestClip(cards.a1, 1.0, 64, 36);
    placeSameSizeOtherBytes(cards.a1, cards.b1);
    generateTestClip(cards.a2, 1.0, 48, 32);
    generateTestClip(cards.longer, 2.0, 48, 32);
    ASSERT_EQ(fs::file_size(cards.a1), fs::file_size(cards.b1));
    ASSERT_NE(readFile(cards.a1), readFile(cards.b1));
    WorkerPool pool{1};
    LUTStore luts{footage / "LUTs"};
    ColorRenderService colors{pool, luts};

    struct Case {
        const char* what;
        std::function<Scene(const Fixture&)> build;
    };
    const Case cases[] = {
        {"another card's same-name same-size file beside the project file, the original still there",
         [&](const Fixture& f) {
             const fs::path original = projectIn(f.root / "Shoot1", {{cards.a1, "C0001.MP4"}});
             placeSameSizeOtherBytes(cards.a1, f.root / "Shoot2" / "media" / "C0001.MP4");
             fs::copy_file(original, f.root / "Shoot2" / "Shoot.qvdorvik");
             const fs::path stored = f.root / "Shoot1" / "media" / "C0001.MP4";
             return Scene{f.root / "Shoot2" / "Shoot.qvdorvik",
                          {{stored, stored, std::nullopt, notApproved}}};
         }},
        {"another card's same-name same-size file beside the project file, the original gone",
         [&](const Fixture& f) {
             const fs::path original = projectIn(f.root / "Shoot1", {{cards.a1, "C0001.MP4"}});
             placeSameSizeOtherBytes(cards.a1, f.root / "Shoot2" / "media" / "C0001.MP4");
             fs::copy_file(original, f.root / "Shoot2" / "Shoot.qvdorvik");
             fs::remove_all(f.root / "Shoot1");
             const fs::path stored = f.root / "Shoot1" / "media" / "C0001.MP4";
             return Scene{f.root / "Shoot2" / "Shoot.qvdorvik",
                          {{stored, stored, std::nullopt, notItsOwn}},
                          false,
                          notOwnNotice("C0001.MP4")};
         }},
        {"a copy whose original's file was replaced by one of another size",
         [&](const Fixture& f) {
             projectIn(f.root / "Package", {{cards.a1, "C0001.MP4"}, {cards.a2, "C0002.MP4"}});
             fs::copy(f.root / "Package", f.root / "Package copy", fs::copy_options::recursive);
             place(cards.longer, f.root / "Package" / "media" / "C0002.MP4");
             const fs::path media = f.root / "Package copy" / "media";
             return Scene{f.root / "Package copy" / "Shoot.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1},
                           {media / "C0002.MP4", media / "C0002.MP4", cards.a2}},
                          true};
         }},
        // Its first open saves the re-point it is sure of; the clip left on the original's file is told of again at
        // the next open, from its own stored path.
        {"a copy made after the original's file was replaced",
         [&](const Fixture& f) {
             projectIn(f.root / "Package", {{cards.a1, "C0001.MP4"}, {cards.a2, "C0002.MP4"}});
             place(cards.longer, f.root / "Package" / "media" / "C0002.MP4");
             fs::copy(f.root / "Package", f.root / "Package copy", fs::copy_options::recursive);
             const fs::path media = f.root / "Package copy" / "media";
             const fs::path stored = f.root / "Package" / "media" / "C0002.MP4";
             return Scene{f.root / "Package copy" / "Shoot.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1},
                           {stored, stored, std::nullopt, notItsOwn}},
                          true,
                          notOwnNotice("C0002.MP4")};
         }},
        {"a copy whose own file was replaced, the original unchanged",
         [&](const Fixture& f) {
             projectIn(f.root / "Package", {{cards.a1, "C0001.MP4"}});
             fs::copy(f.root / "Package", f.root / "Package copy", fs::copy_options::recursive);
             placeSameSizeOtherBytes(cards.a1, f.root / "Package copy" / "media" / "C0001.MP4");
             const fs::path stored = f.root / "Package" / "media" / "C0001.MP4";
             return Scene{f.root / "Package copy" / "Shoot.qvdorvik",
                          {{stored, stored, std::nullopt, notApproved}}};
         }},
        {"a copy whose own file is gone, the original's file replaced by one of another size",
         [&](const Fixture& f) {
             projectIn(f.root / "Package", {{cards.a1, "C0001.MP4"}, {cards.a2, "C0002.MP4"}});
             fs::copy(f.root / "Package", f.root / "Package copy", fs::copy_options::recursive);
             fs::remove(f.root / "Package copy" / "media" / "C0002.MP4");
             place(cards.longer, f.root / "Package" / "media" / "C0002.MP4");
             const fs::path media = f.root / "Package copy" / "media";
             const fs::path stored = f.root / "Package" / "media" / "C0002.MP4";
             return Scene{f.root / "Package copy" / "Shoot.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1},
                           {stored, stored, std::nullopt, notItsOwn}},
                          true,
                          notOwnNotice("C0002.MP4")};
         }},
        {"two cards' C0001.MP4 handed off into one package, the package copied",
         [&](const Fixture& f) {
             const fs::path package = f.package({cards.a1, cards.b1}, true);
             fs::copy(package, f.root / "Trip copy", fs::copy_options::recursive);
             const fs::path media = f.root / "Trip copy" / "media";
             return Scene{f.root / "Trip copy" / "Trip.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1},
                           {media / "C0001 (2).MP4", media / "C0001 (2).MP4", cards.b1}},
                          true};
         }},
        {"two cards' C0001.MP4 handed off into one package, the package moved",
         [&](const Fixture& f) {
             fs::rename(f.package({cards.a1, cards.b1}, true), f.root / "Trip moved");
             const fs::path media = f.root / "Trip moved" / "media";
             return Scene{f.root / "Trip moved" / "Trip.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1},
                           {media / "C0001 (2).MP4", media / "C0001 (2).MP4", cards.b1}},
                          true};
         }},
        // Clips of a project without fingerprints: the hand-off records those of the files it writes.
        {"a package named by project name and number, copied",
         [&](const Fixture& f) {
             const ExportNamingOptions naming{false, "Orig", false, false, false,
                                              ExportNamingOptions::NumberingMode::sequential, true, false};
             fs::copy(f.package({cards.a1}, false, naming), f.root / "Trip copy", fs::copy_options::recursive);
             const fs::path media = f.root / "Trip copy" / "media";
             return Scene{f.root / "Trip copy" / "Trip.qvdorvik",
                          {{media / "Orig_001.MP4", media / "Orig_001.MP4", cards.a1}},
                          true};
         }},
        {"a package named by project name and number, moved",
         [&](const Fixture& f) {
             const ExportNamingOptions naming{false, "Orig", false, false, false,
                                              ExportNamingOptions::NumberingMode::sequential, true, false};
             fs::rename(f.package({cards.a1}, false, naming), f.root / "Trip moved");
             const fs::path media = f.root / "Trip moved" / "media";
             return Scene{f.root / "Trip moved" / "Trip.qvdorvik",
                          {{media / "Orig_001.MP4", media / "Orig_001.MP4", cards.a1}},
                          true};
         }},
        // The package records the file it wrote, which is not the one its source project recorded.
        {"a clip whose file grew after its import, handed off, the package moved",
         [&](const Fixture& f) {
             const fs::path offload = f.root / "offload" / "C0002.MP4";
             place(cards.a2, offload);
             const fs::path package = f.package({offload}, true, ExportNamingOptions::startingValues(),
                                                [&] { place(cards.longer, offload); });
             fs::rename(package, f.root / "Trip moved");
             const fs::path media = f.root / "Trip moved" / "media";
             return Scene{f.root / "Trip moved" / "Trip.qvdorvik",
                          {{media / "C0002.MP4", media / "C0002.MP4", cards.longer}},
                          true};
         }},
        {"a project moved with its media folder, the original gone",
         [&](const Fixture& f) {
             projectIn(f.root / "Shoot", {{cards.a1, "C0001.MP4"}});
             fs::rename(f.root / "Shoot", f.root / "Moved shoot");
             const fs::path media = f.root / "Moved shoot" / "media";
             return Scene{f.root / "Moved shoot" / "Shoot.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.a1}},
                          true};
         }},
        // Its stored file is the very file at its place, so there is nothing to choose: taken unread, as through the
        // real path, also when it was rewritten since its fingerprint was recorded.
        {"a project opened through a link to its folder, a clip's file rewritten in place",
         [&](const Fixture& f) {
             projectIn(f.root / "Shoot", {{cards.a1, "C0001.MP4"}});
             placeSameSizeOtherBytes(cards.a1, f.root / "Shoot" / "media" / "C0001.MP4");
             fs::create_directory_symlink(f.root / "Shoot", f.root / "Linked");
             const fs::path media = f.root / "Linked" / "media";
             return Scene{f.root / "Linked" / "Shoot.qvdorvik",
                          {{media / "C0001.MP4", media / "C0001.MP4", cards.b1}},
                          true};
         }},
        {"a clip without a fingerprint, copied beside its original",
         [&](const Fixture& f) {
             projectIn(f.root / "Shoot", {{cards.a1, "C0001.MP4"}}, false);
             fs::copy(f.root / "Shoot", f.root / "Shoot copy", fs::copy_options::recursive);
             const fs::path stored = f.root / "Shoot" / "media" / "C0001.MP4";
             return Scene{f.root / "Shoot copy" / "Shoot.qvdorvik",
                          {{stored, stored, std::nullopt, notApproved}}};
         }},
        // Unsure, so used while open and never saved: the stored place counts again once it is back.
        {"a clip without a fingerprint, moved with its media folder",
         [&](const Fixture& f) {
             projectIn(f.root / "Shoot", {{cards.a1, "C0001.MP4"}}, false);
             fs::rename(f.root / "Shoot", f.root / "Moved shoot");
             return Scene{f.root / "Moved shoot" / "Shoot.qvdorvik",
                          {{f.root / "Moved shoot" / "media" / "C0001.MP4", f.root / "Shoot" / "media" / "C0001.MP4",
                            cards.a1}}};
         }},
        {"a clip without a fingerprint, moved, beside a file of another size at its place",
         [&](const Fixture& f) {
             projectIn(f.root / "Shoot", {{cards.a2, "C0002.MP4"}}, false);
             fs::rename(f.root / "Shoot", f.root / "Moved shoot");
             place(cards.longer, f.root / "Moved shoot" / "media" / "C0002.MP4");
             const fs::path stored = f.root / "Shoot" / "media" / "C0002.MP4";
             return Scene{f.root / "Moved shoot" / "Shoot.qvdorvik",
                          {{stored, stored, std::nullopt, notItsOwn}},
                          false,
                          notOwnNotice("C0002.MP4")};
         }},
    };

    // One case at a time, each in a function of its own: a case that fails stops only itself.
    const auto check = [&](const Case& c) {
        TempDir dir;
        const fs::path root = paths::standardized(dir.path());
        const Scene scene = c.build(Fixture{root, cards, colors, luts});

        ProjectStore store(realFiles(root));
        await(store.open(scene.open));
        ASSERT_TRUE(store.project()) << store.lastError()->what();
        const Project opened = *store.project();
        ASSERT_EQ(opened.videos.size(), scene.clips.size());
        EXPECT_EQ(store.isDirty(), scene.savedAtOnce);
        EXPECT_EQ(store.statusMessage(), scene.notice);
        const std::vector<std::string> approved = store.approvedMediaRoots().roots(opened.filePath);
        for (std::size_t i = 0; i < scene.clips.size(); ++i) {
            SCOPED_TRACE(i);
            const VideoItem& clip = opened.videos[i];
            const ClipOutcome& expected = scene.clips[i];
            EXPECT_EQ(clip.sourcePath, expected.takes.string());
            const fs::path delivery = root / "delivery";
            const std::string name = "clip" + std::to_string(i) + ".MP4";
            const ExportBatchResult exported =
                exportWhole(colors, clip, delivery, name, ExportBatch::Mode::fastCopy, approved,
                            store.pointsAtForeignFile(clip.id, clip.sourcePath));
            if (expected.exportsBytesOf) {
                EXPECT_EQ(exported.succeeded.size(), 1u) << (exported.failed.empty() ? "" : exported.failed[0].error);
                if (!exported.succeeded.empty()) {
                    EXPECT_TRUE(readFile(exported.succeeded[0].destinationPath) == readFile(*expected.exportsBytesOf))
                        << "the export writes the bytes of " << *expected.exportsBytesOf;
                }
            } else {
                EXPECT_TRUE(exported.succeeded.empty()) << "refused";
                if (!exported.failed.empty() && expected.refusal) {
                    EXPECT_EQ(exported.failed[0].error, MediaSourceGuard::Rejection(*expected.refusal, name).what());
                }
                EXPECT_FALSE(fs::exists(delivery / name));
            }
        }

        // What a save writes, now or with the next edit.
        await(store.save());
        const Project saved = ProjectFile::load(scene.open);
        for (std::size_t i = 0; i < scene.clips.size(); ++i)
            EXPECT_EQ(saved.videos[i].sourcePath, scene.clips[i].saved.string()) << i;
        await(store.close());

        // Opened again from what was saved: the same files, the same notice, nothing more to save.
        await(store.open(scene.open));
        ASSERT_TRUE(store.project());
        for (std::size_t i = 0; i < scene.clips.size(); ++i)
            EXPECT_EQ(store.project()->videos[i].sourcePath, scene.clips[i].takes.string()) << i;
        EXPECT_EQ(store.statusMessage(), scene.notice);
        EXPECT_FALSE(store.isDirty());
        await(store.close());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}
