/*
 * Runs hand-offs from a temporary card folder into a destination folder and checks what ends up on
 * disk. Each test fills a HandoffPlan with clips, waits for engine.run to finish, then loads the
 * written project file and compares it with the package's files. PackageRig supplies the folders,
 * services and plan, except in the transcode test, which needs a different source. The tests about
 * drives share one clip with cache files and a sidecar. Where a check indexes the project's
 * videos, it relies on their following the plan's rows, with a whole clip ahead of its own
 * subclip.
 */
#include "model/ContentHasher.h"
#include "handoff/HandoffRows.h"
#include "handoff/SelectsHandoffEngine.h"

#include "model/ProjectFile.h"
#include "platform/base/StandardPath.h"
#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/DriveKinds.h"
#include "support/FuseDrive.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Phase = HandoffProgress::Phase;

namespace {

// A card holding one generated clip, an empty destination, the real rows, and a plan for a package "Trip".
struct PackageRig {
    // Members are initialized in declaration order, so the two folders have to stay above the
    // paths and the clip that are built from them. They are also destroyed last.
    TempDir cardDir, outDir;
    fs::path card = paths::standardized(cardDir.path());
    fs::path out = paths::standardized(outDir.path());
    fs::path source = makeBFrameClip(cardDir, "libx264");
    HandoffServices services;
    HandoffPlan plan;

    // The plan starts without clips and with default mode and naming; a test sets what it needs
    // before the run. No cache folder is created here, only its path is set.
    PackageRig() {
        services.copyWholeClipRow = &HandoffRows::copyWholeClipRow;
        services.extractSubclipRow = &HandoffRows::extractSubclipRow;
        // Every lookup answers that there is no LUT, so no row here depends on one.
        services.resolveLut = [](const std::string&) { return std::nullopt; };
        plan.sourceCacheRoot = card / ".qvdorvik-cache";
        plan.destinationFolder = out;
        plan.projectName = "Trip";
    }
};

}  // namespace

// A whole run with the real rows: a clip handed off whole with one standalone subclip, and a clip that only
// contributes a subclip, with HD copies. Every media file in the package plays, the project holds one clip per
// row, and the reports walk the rows in order.
TEST(HandoffPackage, EveryMediaFileOfThePackageOpensAndTheProjectPointsIntoIt) {
    PackageRig rig;
    const fs::path& card = rig.card;
    const fs::path& out = rig.out;
    const fs::path& source = rig.source;
    const HandoffServices& services = rig.services;
    HandoffPlan& plan = rig.plan;
    // HD output doubles the files: three rows, each with a primary and an HD file, make the six
    // counted below.
    plan.outputMode = HandoffOutputMode::primaryAndHd;
    plan.subclipHandleSeconds = 0.5;
    // Both clips read the same source file and their subclips cover the same range. Two rows
    // writing to the same name would therefore leave fewer than six files.
    for (int n = 1; n <= 2; ++n) {
        HandoffClip clip;
        clip.video.id = "00000000-0000-4000-8000-00000000000" + std::to_string(n);
        clip.video.sourcePath = source.string();
        clip.video.fileName = source.filename().string();
        clip.video.durationSeconds = 3;
        clip.video.fileSizeBytes = int64_t(fs::file_size(source));
        // Clip 1 gives two rows, the whole clip and its subclip, while clip 2 gives only its
        // subclip: 2 + 1 = 3 rows.
        clip.isWholeClipSelected = n == 1;
        Subclip subclip;
        subclip.id = "00000000-0000-4000-8000-0000000000A" + std::to_string(n);
        subclip.inSeconds = 1.0;
        subclip.outSeconds = 1.8;
        subclip.creationIndex = n;
        clip.standaloneSubclips = {subclip};
        plan.clips.push_back(clip);
    }

    SelectsHandoffEngine engine(services);
    // The callback captures this vector by reference, so it has to be declared before the run and
    // outlive the reports.
    std::vector<HandoffProgress> reports;
    const HandoffResult result =
        await(engine.run(plan, {card.string()}, [&](const HandoffProgress& p) { reports.push_back(p); }));
    // A report may still be queued on this thread's event loop when await returns. Handling the
    // queue here gets it into the vector before the checks on the last report.
    QCoreApplication::processEvents();

    // The streamed message is evaluated only when the assertion fails, so failed[0] is not read
    // while the list is empty.
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    ASSERT_EQ(result.succeeded.size(), 3u);
    ASSERT_TRUE(result.projectFilePath);
    const fs::path package = out / "Trip";
    int mediaFiles = 0;
    // The iterator does not descend into subfolders. The HD folder inside media is skipped as a
    // non-regular entry in the first pass, and its files are counted once, in the second.
    for (const fs::path& folder : {package / "media", package / "media" / "HD"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            ++mediaFiles;
            const MediaAsset asset = MediaAsset::open(entry.path());
            EXPECT_EQ(asset.videoTrackCount(), 1) << entry.path();
            // The shortest range asked for is 1.8 - 1.0 = 0.8 s, so half a second leaves room for
            // frame rounding and still catches a nearly empty file.
            EXPECT_GT(asset.duration().seconds(), 0.5) << entry.path();
        }
    }
    EXPECT_EQ(mediaFiles, 6);

    const Project project = ProjectFile::load(*result.projectFilePath);
    ASSERT_EQ(project.videos.size(), 3u);
    for (const VideoItem& clip : project.videos) {
        EXPECT_TRUE(fs::exists(clip.sourcePath)) << clip.sourcePath;
        // The trailing slash is part of the prefix, so a sibling folder such as "media2" would not
        // pass as being inside the package.
        EXPECT_TRUE(fs::path(clip.sourcePath).string().starts_with((package / "media/").string()));
        // This has to be an ASSERT because the next line dereferences the optional.
        ASSERT_TRUE(clip.hdPath);
        EXPECT_TRUE(fs::exists(*clip.hdPath));
    }

    // Each row's reports carry its own index, ending with a done report one past it; the last report is the
    // project file's.
    std::vector<int64_t> doneIndices;
    for (const auto& r : reports) {
        EXPECT_EQ(r.total, 3);
        if (r.phase == Phase::done) doneIndices.push_back(r.index);
    }
    EXPECT_EQ(doneIndices, (std::vector<int64_t>{1, 2, 3}));
    // With all three rows finished, the index equals the total, and the name is the project file's
    // instead of a clip's. Byte counts and row progress are zero.
    EXPECT_EQ(reports.back(), (HandoffProgress{3, 3, "Trip.qvdorvik", Phase::writingProject, 0, 0, 0.0}));
}

// The package's project names only the camera sidecars that are in the package; the run lists the ones left out.
TEST(HandoffPackage, TheProjectNamesOnlySidecarsInThePackage) {
    PackageRig rig;
    const fs::path& card = rig.card;
    const fs::path& out = rig.out;
    // Both sidecars exist and are well-formed XML, so only their content sets them apart: the
    // first is accepted and the second is reported as dropped.
    writeFile(card / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    writeFile(card / "C0002M01.XML", R"(<NonRealTimeMeta><Duration value="75"/></NonRealTimeMeta>)");
    HandoffPlan& plan = rig.plan;
    // Keeping the original names makes the package paths predictable: C0001.MP4 stays C0001, and
    // its sidecar C0001M01.XML is expected beside it as C0001.XML.
    plan.naming.keepOriginalForWholeVideos = true;
    for (int n = 1; n <= 2; ++n) {
        const fs::path file = card / ("C000" + std::to_string(n) + ".MP4");
        fs::copy_file(rig.source, file);
        HandoffClip clip;
        clip.video.id = "00000000-0000-4000-8000-00000000000" + std::to_string(n);
        clip.video.sourcePath = file.string();
        clip.video.fileName = file.filename().string();
        clip.video.sidecarPath = (card / ("C000" + std::to_string(n) + "M01.XML")).string();
        clip.video.sidecarType = SidecarType::xml;
        clip.isWholeClipSelected = true;
        plan.clips.push_back(clip);
    }

    SelectsHandoffEngine engine(rig.services);
    const HandoffResult result = await(engine.run(plan, {card.string()}, {}));
    // Both rows succeed, since a rejected sidecar is listed separately and does not fail the clip
    // it belongs to.
    ASSERT_EQ(result.succeeded.size(), 2u);
    ASSERT_TRUE(result.projectFilePath);
    EXPECT_EQ(result.droppedSidecars,
              std::vector<std::string>{"C0002M01.XML: its content does not look like camera metadata for the clip"});
    const Project project = ProjectFile::load(*result.projectFilePath);
    ASSERT_EQ(project.videos.size(), 2u);
    EXPECT_EQ(project.videos[0].sidecarPath, (out / "Trip" / "media" / "C0001.XML").string());
    EXPECT_TRUE(fs::exists(*project.videos[0].sidecarPath));
    // Path and type have to be cleared together. A type left without a path would describe a
    // sidecar the package does not hold.
    EXPECT_FALSE(project.videos[1].sidecarPath);
    EXPECT_FALSE(project.videos[1].sidecarType);
    EXPECT_FALSE(fs::exists(out / "Trip" / "media" / "C0002.XML"));
}

// A fast copy's project knows each file it ships by the fingerprint of that file: one the clip recorded is kept, and
// a clip without one gets its own copy's, also beside another clip of the same name and other bytes.
TEST(HandoffPackage, AFastCopysProjectKnowsEachFileItShipsByItsFingerprint) {
    PackageRig rig;
    const fs::path& card = rig.card;
    // The subfolder allows a second C0001.MP4 on the card, so two rows compete for one name in the
    // package.
    fs::create_directories(card / "B");
    fs::copy_file(rig.source, card / "C0001.MP4");
    fs::copy_file(makeClip(rig.cardDir, "other.mp4", 1.0), card / "B" / "C0001.MP4");
    fs::copy_file(rig.source, card / "C0003.MP4");
    rig.plan.naming.keepOriginalForWholeVideos = true;
    // The position in this list is also the position in the plan and in the loaded project, which
    // lets the checks below use one index for all three.
    const std::vector<fs::path> files{card / "C0001.MP4", card / "B" / "C0001.MP4", card / "C0003.MP4"};
    for (std::size_t n = 0; n < files.size(); ++n) {
        HandoffClip clip;
        clip.video.id = "00000000-0000-4000-8000-00000000000" + std::to_string(n + 1);
        clip.video.sourcePath = files[n].string();
        clip.video.fileName = files[n].filename().string();
        clip.video.fileSizeBytes = int64_t(fs::file_size(files[n]));
        // Only the third clip arrives with a fingerprint. The first two leave it unset, so theirs
        // has to come from the run.
        if (n == 2) clip.video.contentHash = ContentHasher::quickFingerprint(files[n]);
        clip.isWholeClipSelected = true;
        rig.plan.clips.push_back(clip);
    }

    SelectsHandoffEngine engine(rig.services);
    const HandoffResult result = await(engine.run(rig.plan, {card.string()}, {}));
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    ASSERT_TRUE(result.projectFilePath);
    const Project project = ProjectFile::load(*result.projectFilePath);
    ASSERT_EQ(project.videos.size(), 3u);
    for (std::size_t n = 0; n < files.size(); ++n) {
        const VideoItem& shipped = project.videos[n];
        SCOPED_TRACE(shipped.sourcePath);
        // A fast copy keeps the bytes, so the source and the shipped file must give the same
        // fingerprint. Checking both ties the entry to the right source and to the file its path
        // names.
        EXPECT_EQ(shipped.contentHash, ContentHasher::quickFingerprint(files[n]));
        EXPECT_EQ(shipped.contentHash, ContentHasher::quickFingerprint(shipped.sourcePath));
    }
    // This guards against a mix-up by name: both sources are called C0001.MP4 but hold different
    // clips, so equal fingerprints would mean one was taken for the other.
    EXPECT_NE(project.videos[0].contentHash, project.videos[1].contentHash);
    EXPECT_EQ(project.videos[2].contentHash, rig.plan.clips[2].video.contentHash);
}

// An accurate transcode ships new files: the package's project, as written, names and describes each one (an
// HEVC camera clip becomes H.264 in an MP4, whole and as a subclip).
TEST(HandoffPackage, AnAccurateTranscodesProjectDescribesTheFilesItShips) {
    TempDir cardDir, outDir;
    const fs::path card = paths::standardized(cardDir.path());
    const fs::path source = card / "C0006.MP4";
    // Two seconds of a small test picture at 25 frames per second, with a tone as the audio track.
    // The hvc1 tag makes the file's codec code agree with the one recorded for the clip below.
    generateMedia(source, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=2", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx265", "-preset", "ultrafast",
                           "-x265-params", "log-level=none", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-c:a",
                           "aac", "-shortest"});

    HandoffServices services;
    services.copyWholeClipRow = &HandoffRows::copyWholeClipRow;
    services.extractSubclipRow = &HandoffRows::extractSubclipRow;
    services.resolveLut = [](const std::string&) { return std::nullopt; };
    HandoffPlan plan;
    plan.sourceCacheRoot = card / ".qvdorvik-cache";
    plan.destinationFolder = paths::standardized(outDir.path());
    plan.projectName = "Trip";
    plan.mode = ExportBatch::Mode::accurateTranscode;
    plan.naming.keepOriginalForWholeVideos = true;
    HandoffClip clip;
    clip.video.id = "00000000-0000-4000-8000-000000000006";
    clip.video.sourcePath = source.string();
    clip.video.fileName = "C0006.MP4";
    clip.video.durationSeconds = 2;
    // From here to the fingerprint the clip describes the camera file. Codec, pixel format and
    // fingerprint must not be carried into the project, because the transcode writes different
    // files.
    clip.video.codec = "hvc1";
    // A codec code has four characters, so the trailing space belongs to the value.
    clip.video.audioCodec = "aac ";
    clip.video.pixelFormat = "yuv420p10le";
    clip.video.fileSizeBytes = int64_t(fs::file_size(source));
    clip.video.contentHash = ContentHasher::quickFingerprint(source);
    clip.isWholeClipSelected = true;
    Subclip subclip;
    subclip.id = "00000000-0000-4000-8000-0000000000A6";
    subclip.inSeconds = 0.5;
    subclip.outSeconds = 1.5;
    subclip.creationIndex = 1;
    clip.standaloneSubclips = {subclip};
    plan.clips = {clip};

    SelectsHandoffEngine engine(services);
    const HandoffResult result = await(engine.run(plan, {card.string()}, {}));
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    ASSERT_TRUE(result.projectFilePath);
    const Project project = ProjectFile::load(*result.projectFilePath);
    ASSERT_EQ(project.videos.size(), 2u);
    // The base name is kept, but the extension is that of the new container, in lower case:
    // C0006.MP4 becomes C0006.mp4.
    EXPECT_EQ(project.videos[0].fileName, "C0006.mp4");
    for (const VideoItem& shipped : project.videos) {
        SCOPED_TRACE(shipped.fileName);
        const fs::path file = shipped.sourcePath;
        const MediaAsset asset = MediaAsset::open(file);
        EXPECT_EQ(shipped.fileName, file.filename().string());
        // The literal pins the expected codec, and the next check compares the entry with the
        // track in the file. Either alone would miss a project and a file that are wrong in
        // different ways.
        EXPECT_EQ(shipped.codec, "avc1");
        EXPECT_EQ(shipped.codec, fourCCString(asset.firstVideoTrack()->mediaSubtype));
        EXPECT_EQ(shipped.audioCodec, fourCCString(asset.firstAudioTrack()->mediaSubtype));
        EXPECT_EQ(shipped.fileSizeBytes, int64_t(fs::file_size(file)));
        // The source's recorded pixel format is dropped and not replaced by a new one.
        EXPECT_EQ(shipped.pixelFormat, std::nullopt);
        EXPECT_NE(shipped.contentHash, clip.video.contentHash);
    }
    // The whole clip's fingerprint must match its shipped file exactly. For the subclip, the loop
    // only requires that it differs from the source's.
    EXPECT_EQ(project.videos[0].contentHash, ContentHasher::quickFingerprint(project.videos[0].sourcePath));
}

namespace {

// The cache files are named after this id, so the clip and the paths of its cache files have to
// use the same value.
const std::string kClipId = "00000000-0000-4000-8000-000000000001";

// A clip handed off whole with its cache files and camera sidecar, and a subclip of it extracted, into a
// destination that already holds a package of the same name.
HandoffClip clipWithCacheAndSidecar(PackageRig& rig, const std::optional<std::string>& subclipLabel) {
    // This has to be the folder the rig set as plan.sourceCacheRoot, otherwise the run would look
    // for the cache elsewhere.
    const fs::path cache = rig.card / ".qvdorvik-cache";
    // Each cache file gets its own short text instead of image data, so a later comparison shows
    // whether the right file landed under the right name.
    writeFile(cache / "thumbnails" / (kClipId + ".jpg"), "thumbnail");
    writeFile(cache / "thumbnails" / (kClipId + ".color.jpg"), "graded thumbnail");
    writeFile(cache / kClipId / "filmstrip" / "frame-00.jpg", "frame");
    writeFile(rig.card / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    const fs::path file = rig.card / "C0001.MP4";
    fs::copy_file(rig.source, file);
    HandoffClip clip;
    clip.video.id = kClipId;
    clip.video.sourcePath = file.string();
    clip.video.fileName = file.filename().string();
    clip.video.durationSeconds = 3;
    clip.video.sidecarPath = (rig.card / "C0001M01.XML").string();
    clip.video.sidecarType = SidecarType::xml;
    clip.isWholeClipSelected = true;
    Subclip subclip;
    subclip.id = "00000000-0000-4000-8000-0000000000A1";
    subclip.inSeconds = 1.0;
    subclip.outSeconds = 1.8;
    subclip.creationIndex = 1;
    subclip.label = subclipLabel;
    clip.standaloneSubclips = {subclip};
    // Besides returning the clip, the function changes the rig's plan. With these two settings the
    // files are named C0001.MP4 and, for the label "Wave", C0001_Wave.MP4.
    rig.plan.naming.keepOriginalForWholeVideos = true;
    rig.plan.naming.includeSubclipLabel = true;
    return clip;
}

// Every file of the package lands, the user's own package of that name stays as it was, and nothing is left
// half-written.
void handsOffBesideTheUsersPackage(PackageRig& rig) {
    // The existing "Trip" folder forces the run to choose another name, which is why the package
    // is expected in "Trip (2)".
    writeFile(rig.out / "Trip" / "Trip.qvdorvik", "the user's own");
    rig.plan.clips = {clipWithCacheAndSidecar(rig, "Wave")};
    SelectsHandoffEngine engine(rig.services);
    const HandoffResult result = await(engine.run(rig.plan, {rig.card.string()}, {}));
    // Each failed row is reported without stopping, so one run shows all the errors.
    for (const auto& failure : result.failed) ADD_FAILURE() << failure.error;
    EXPECT_EQ(result.droppedSidecars, std::vector<std::string>{});
    EXPECT_EQ(result.succeeded.size(), 2u);
    // A failed ASSERT leaves only this function. A caller that loops over drive kinds goes on with
    // the next kind.
    ASSERT_TRUE(result.projectFilePath);

    const fs::path package = rig.out / "Trip (2)";
    EXPECT_EQ(*result.packageFolder, package);
    EXPECT_EQ(readFile(rig.out / "Trip" / "Trip.qvdorvik"), "the user's own");
    const fs::path cache = package / ".qvdorvik-cache";
    EXPECT_EQ(readFile(cache / "thumbnails" / (kClipId + ".jpg")), "thumbnail");
    EXPECT_EQ(readFile(cache / "thumbnails" / (kClipId + ".color.jpg")), "graded thumbnail");
    EXPECT_EQ(readFile(cache / kClipId / "filmstrip" / "frame-00.jpg"), "frame");
    EXPECT_EQ(readFile(package / "media" / "C0001.XML"), R"(<Clip name="C0001"/>)");
    const Project project = ProjectFile::load(*result.projectFilePath);
    ASSERT_EQ(project.videos.size(), 2u);
    for (const VideoItem& clip : project.videos) EXPECT_TRUE(fs::exists(clip.sourcePath)) << clip.sourcePath;
    EXPECT_EQ(project.videos[1].fileName, "C0001_Wave.MP4");
    // A file whose name still starts with .tmp would be one that was written but never moved to
    // its final name.
    for (const fs::path& folder : {package, package / "media", cache / "thumbnails"})
        EXPECT_EQ(namesStartingWith(folder, ".tmp"), std::vector<std::string>{}) << folder;
}

}  // namespace

TEST(HandoffPackage, APackageWithItsCacheLandsOnEveryDrive) {
    for (const DriveKind& kind : kDriveKinds) {
        SCOPED_TRACE(kind.what);
        // Declared before the rig, the refusals are in force while its folders are set up and
        // during the run, and they end with this pass of the loop.
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        PackageRig rig;
        handsOffBesideTheUsersPackage(rig);
    }
}

TEST(DrivesOnFuse, AHandOffWithItsCacheLandsOnAnExFatDrive) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    PackageRig rig;
    // Both values have to change together: the run writes to the plan's destination, while the
    // shared checks look in rig.out.
    rig.out = drive->path();
    rig.plan.destinationFolder = rig.out;
    handsOffBesideTheUsersPackage(rig);
}

// A subclip label the drive cannot hold fails its row before the extract, naming the character and the drive; the
// rest of the package lands.
TEST(DrivesOnFuse, ASubclipNameTheDriveRefusesFailsBeforeItsExtract) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    PackageRig rig;
    rig.plan.destinationFolder = drive->path();
    // The label holds three kinds of character that exFAT rejects: the question mark, the
    // quotation marks and the star. The expected error names only the first, the question mark.
    rig.plan.clips = {clipWithCacheAndSidecar(rig, "Take 1? \"quoted\" star*")};
    SelectsHandoffEngine engine(rig.services);
    std::vector<HandoffProgress> reports;
    const HandoffResult result =
        await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) { reports.push_back(p); }));
    // A report that arrived after the loop below would go unchecked, so the queue is handled
    // first.
    QCoreApplication::processEvents();
    ASSERT_EQ(result.failed.size(), 1u);
    // The destination holds no earlier package, so the folder is plain "Trip" here. The refused
    // name follows the same pattern as C0001_Wave.MP4.
    const fs::path refused = drive->path() / "Trip" / "media" / "C0001_Take 1? \"quoted\" star*.MP4";
    EXPECT_EQ(result.failed[0].error, "Subclip extract: Export failed: Failed to write " + refused.string() +
                                          ": the drive at " + drive->path().string() +
                                          " does not accept the character \u201C?\u201D in file names");
    // The row may announce its extracting phase, but progress above zero would mean that work had
    // started before the name was refused.
    for (const HandoffProgress& report : reports)
        if (report.phase == Phase::extractingSubclip) {
            EXPECT_EQ(report.rowProgress, 0.0) << "the extract began";
        }
    EXPECT_EQ(result.succeeded.size(), 1u);
    ASSERT_TRUE(result.projectFilePath);
    // The project lists the whole clip alone; the failed subclip leaves no entry behind.
    EXPECT_EQ(ProjectFile::load(*result.projectFilePath).videos.size(), 1u);
}
