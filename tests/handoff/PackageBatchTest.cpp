// Whole-clip byte copies of a run land together: when a later row writes a file another way, when the run ends
// (before the final project file), and a copy that cannot land fails its own row.
#include "handoff/HandoffRows.h"
#include "handoff/PackageCopies.h"
#include "handoff/SelectsHandoffEngine.h"

#include "model/ContentHasher.h"
#include "model/ProjectFile.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/StandardPath.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Phase = HandoffProgress::Phase;

namespace {

// A camera card of 1 s clips, each with a cached thumbnail, and a fast-copy plan that keeps their names.
struct BatchRig {
    TempDir dir;
    fs::path root = paths::standardized(dir.path());
    fs::path card = root / "card";
    fs::path cache = root / ".qvdorvik-cache";
    fs::path media = root / "out" / "Trip" / "media";
    HandoffServices services;
    HandoffPlan plan;

    BatchRig() {
        fs::create_directories(card);
        fs::create_directories(root / "out");
        services.copyWholeClipRow = &HandoffRows::copyWholeClipRow;
        services.extractSubclipRow = &HandoffRows::extractSubclipRow;
        services.resolveLut = [](const std::string&) { return std::nullopt; };
        plan.sourceCacheRoot = cache;
        plan.destinationFolder = root / "out";
        plan.projectName = "Trip";
        plan.naming.keepOriginalForWholeVideos = true;
    }

    // Adds a whole clip; its index in the plan.
    std::size_t add(const std::string& name) {
        const fs::path file = card / name;
        if (plan.clips.empty()) {
            generateTestClip(file, 1.0, 64, 36);
        } else {
            fs::copy_file(plan.clips.front().video.sourcePath, file);
        }
        HandoffClip clip;
        clip.video.id = "00000000-0000-4000-8000-00000000000" + std::to_string(plan.clips.size() + 1);
        clip.video.sourcePath = file.string();
        clip.video.fileName = name;
        clip.video.parentFolder = card.string();
        clip.video.durationSeconds = 1.0;
        clip.video.fileSizeBytes = int64_t(fs::file_size(file));
        clip.isWholeClipSelected = true;
        writeFile(cache / "thumbnails" / (clip.video.id + ".jpg"), "thumb of " + name);
        plan.clips.push_back(clip);
        return plan.clips.size() - 1;
    }

    // The media files in the package by now, hidden ones left out.
    std::vector<std::string> mediaFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(media, ec)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.' && entry.is_regular_file()) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool thumbnailCarried(const HandoffClip& clip) const {
        return fs::exists(root / "out" / "Trip" / ".qvdorvik-cache" / "thumbnails" / (clip.video.id + ".jpg"));
    }
};

bool firstReportOfRow(const HandoffProgress& p) {
    return (p.phase == Phase::copyingMedia || p.phase == Phase::extractingSubclip) && p.rowProgress == 0 &&
           p.bytesDone == 0;
}

}  // namespace

// Rows: A waits; C waits with its sidecar; D cannot land (a folder holds its name), nor then can its sidecar; E
// waits and its subclip lands A to E before it is extracted; F waits for the end of the run. Each landing is one
// flush of the disk, sidecars included. A file that takes C's sidecar name while it waits is kept, and the
// sidecar is reported as left out.
TEST(PackageBatch, CopiesLandInRowOrderBeforeFilesWrittenAnotherWayAndTheFinalProject) {
    BatchRig rig;
    for (const char* name : {"A0001.mp4", "C0002.mp4", "D0003.mp4", "E0004.mp4", "F0005.mp4"}) rig.add(name);
    auto& clips = rig.plan.clips;
    writeFile(rig.card / "C0002M01.XML", R"(<Clip name="C0002"/>)");
    clips[1].video.sidecarPath = (rig.card / "C0002M01.XML").string();
    writeFile(rig.card / "D0003M01.XML", R"(<Clip name="D0003"/>)");
    clips[2].video.sidecarPath = (rig.card / "D0003M01.XML").string();
    int flushes = 0;
    std::vector<bool> thumbnailsAtFlush;  // whether A's thumbnail was carried over by each flush
    rig.services.flush = [&](int fd) {
        ++flushes;
        thumbnailsAtFlush.push_back(rig.thumbnailCarried(rig.plan.clips[0]));
        return flushFileSystem(fd);
    };
    Subclip subclip;
    subclip.id = "00000000-0000-4000-8000-0000000000aa";
    subclip.sourceVideoId = clips[3].video.id;
    subclip.label = "Wave";
    subclip.inSeconds = 0.2;
    subclip.outSeconds = 0.6;
    subclip.creationIndex = 1;
    clips[3].standaloneSubclips.push_back(subclip);

    std::map<int64_t, std::vector<std::string>> atRowStart;
    std::vector<std::string> atProjectWrite;
    SelectsHandoffEngine engine(rig.services);
    const auto result = await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) {
        if (p.index == 0 && atRowStart.empty()) fs::create_directories(rig.media / "D0003.mp4");
        if (p.index == 3 && !atRowStart.count(3)) writeFile(rig.media / "C0002.XML", "someone's");
        if (firstReportOfRow(p) && !atRowStart.count(p.index)) atRowStart[p.index] = rig.mediaFiles();
        if (p.phase == Phase::writingProject) atProjectWrite = rig.mediaFiles();
    }));
    QCoreApplication::processEvents();

    ASSERT_EQ(result.succeeded.size(), 5u);
    const std::string wave = fs::path(result.succeeded[3].destinationPath).filename().string();
    using Names = std::vector<std::string>;
    const auto sorted = [](Names names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::map<int64_t, Names> expected{
        {0, {}},
        {1, {}},  // A waits
        {2, {}},  // C waits with its sidecar
        {3, {"C0002.XML"}},  // D waits with its sidecar; someone takes C's sidecar name
        {4, {"C0002.XML"}},  // E waits; they all land before the subclip is extracted
        {5, sorted({"A0001.mp4", "C0002.XML", "C0002.mp4", "E0004.mp4", wave})},
    };
    EXPECT_EQ(atRowStart, expected);
    EXPECT_EQ(flushes, 3) << "one before the subclip, one at the end, one for the carried cache files";
    EXPECT_EQ(thumbnailsAtFlush.back(), true) << "the cache files carried over are flushed before the run ends";
    EXPECT_EQ(readFile(rig.media / "C0002.XML"), "someone's");
    EXPECT_EQ(result.droppedSidecars,
              std::vector<std::string>{"C0002M01.XML: another file already has its name in the package"});
    EXPECT_EQ(atProjectWrite, sorted({"A0001.mp4", "C0002.XML", "C0002.mp4", "E0004.mp4", "F0005.mp4", wave}));

    std::vector<std::string> ids;
    for (const auto& outcome : result.succeeded) ids.push_back(outcome.videoId);
    EXPECT_EQ(ids, (std::vector<std::string>{clips[0].video.id, clips[1].video.id, clips[3].video.id, subclip.id,
                                             clips[4].video.id}));
    EXPECT_EQ(result.failed, (std::vector<HandoffRowFailure>{
                                 {clips[2].video.id, "D0003.mp4", "Rename failed for D0003.mp4: File exists", false}}));
    EXPECT_EQ(result.cancelledCount, 0);
    // A copy's cache files follow it only when it lands.
    EXPECT_TRUE(rig.thumbnailCarried(clips[0]));
    EXPECT_TRUE(rig.thumbnailCarried(clips[4]));
    EXPECT_FALSE(rig.thumbnailCarried(clips[2]));
    EXPECT_TRUE(namesStartingWith(rig.media, ".tmp").empty());

    ASSERT_TRUE(result.projectFilePath);
    const Project project = ProjectFile::load(*result.projectFilePath);
    std::vector<std::string> paths;
    for (const auto& clip : project.videos) paths.push_back(fs::path(clip.sourcePath).filename().string());
    EXPECT_EQ(paths, (std::vector<std::string>{"A0001.mp4", "C0002.mp4", "E0004.mp4", wave, "F0005.mp4"}));
    ASSERT_EQ(project.videos.size(), 5u);
    EXPECT_FALSE(project.videos[1].sidecarPath) << "the package never names a sidecar it does not hold";
    for (const char* name : {"A0001.mp4", "C0002.mp4", "E0004.mp4", "F0005.mp4"})
        EXPECT_EQ(readFile(rig.media / name), readFile(clips[0].video.sourcePath)) << name;
}

// A run with more rows than copies may wait: the copies waiting land before the next row reports, so that the sheet
// never reads "0 bytes" of a row that has not begun while they land (at "65 of 65" here, "641 of 1000" in a run of
// a thousand). Every row's byte count then reaches its file's size.
TEST(PackageBatch, WaitingCopiesLandBeforeTheNextRowReportsItsBytes) {
    BatchRig rig;
    const std::size_t rows = PackageCopies::kMostWaiting + 1;
    for (std::size_t i = 0; i < rows; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "C%04zu.mp4", i);
        rig.add(name);
    }
    std::map<int64_t, std::size_t> landedAtRowStart;
    std::map<int64_t, uint64_t> mostBytes;
    SelectsHandoffEngine engine(rig.services);
    const auto result = await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) {
        if (firstReportOfRow(p) && !landedAtRowStart.count(p.index)) landedAtRowStart[p.index] = rig.mediaFiles().size();
        if (p.bytesTotal > 0) mostBytes[p.index] = std::max(mostBytes[p.index], p.bytesDone);
    }));
    QCoreApplication::processEvents();

    ASSERT_EQ(result.succeeded.size(), rows);
    EXPECT_EQ(landedAtRowStart[0], 0u);
    EXPECT_EQ(landedAtRowStart[int64_t(rows) - 2], 0u) << "the copies wait while there is room";
    EXPECT_EQ(landedAtRowStart[int64_t(rows) - 1], PackageCopies::kMostWaiting)
        << "landed before the row that found no room reported its 0 bytes";
    ASSERT_EQ(mostBytes.size(), rows);
    for (const auto& [row, bytes] : mostBytes)
        EXPECT_EQ(bytes, uint64_t(*rig.plan.clips[std::size_t(row)].video.fileSizeBytes)) << row;
}

// A cancel while a copy waits: the waiting copy still lands, and every planned row keeps its one entry.
TEST(PackageBatch, ACancelWithCopiesWaitingStillLandsThem) {
    struct Case {
        const char* what;
        int requests;  // at the first report of the second row, while the first row's copy waits
        std::vector<std::string> landed;
        int64_t cancelled;
    };
    const Case cases[] = {
        {"graceful: the second copy finishes and waits too", 1, {"A0001.mp4", "B0002.mp4"}, 1},
        {"hard: the second copy stops", 2, {"A0001.mp4"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchRig rig;
        for (const char* name : {"A0001.mp4", "B0002.mp4", "C0003.mp4"}) rig.add(name);
        SelectsHandoffEngine engine(rig.services);
        std::optional<std::vector<std::string>> atCancel;
        const auto result = await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) {
            if (p.index != 1 || !firstReportOfRow(p) || atCancel) return;
            atCancel = rig.mediaFiles();
            for (int i = 0; i < c.requests; ++i) engine.cancel();
        }));
        QCoreApplication::processEvents();

        EXPECT_EQ(atCancel, std::vector<std::string>{});
        EXPECT_EQ(rig.mediaFiles(), c.landed);
        EXPECT_EQ(int64_t(result.succeeded.size() + result.failed.size()), rig.plan.rowCount());
        EXPECT_EQ(result.succeeded.size(), c.landed.size());
        EXPECT_EQ(result.cancelledCount, c.cancelled);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(namesStartingWith(rig.media, ".tmp").empty());
        ASSERT_TRUE(result.projectFilePath);
        EXPECT_EQ(ProjectFile::load(*result.projectFilePath).videos.size(), c.landed.size());
    }
}

// A cache file that cannot take its place in the package (here something took its name first) is reported with
// its clip, whether the clip's copy waited to land with others (carried after the landing, on a worker thread) or
// was in place at once (carried by its row).
TEST(PackageBatch, CacheFilesThatCouldNotBePlacedAreReportedWithTheirClip) {
    for (const HandoffOutputMode mode : {HandoffOutputMode::primaryOnly, HandoffOutputMode::primaryAndHd}) {
        SCOPED_TRACE(int(mode));
        BatchRig rig;
        rig.plan.outputMode = mode;
        for (const char* name : {"A0001.mp4", "B0002.mp4"}) rig.add(name);
        const HandoffClip& b = rig.plan.clips[1];
        const fs::path taken = rig.root / "out" / "Trip" / ".qvdorvik-cache" / "thumbnails" / (b.video.id + ".jpg");
        SelectsHandoffEngine engine(rig.services);
        const auto result = await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) {
            if (p.index == 0 && !fs::exists(taken)) writeFile(taken, "someone's");
        }));
        QCoreApplication::processEvents();

        ASSERT_EQ(result.succeeded.size(), 2u);
        EXPECT_EQ(result.droppedCacheFiles,
                  (std::vector<DroppedCacheFiles>{{"B0002.mp4",
                                                   {{"thumbnails/" + b.video.id + ".jpg",
                                                     "another file already has its name in the package"}}}}));
        EXPECT_EQ(readFile(taken), "someone's");
        EXPECT_TRUE(rig.thumbnailCarried(rig.plan.clips[0]));
    }
}

// A file someone puts in place of a landed copy, before its clip's fingerprint is read, is not the clip's file: the
// package's project never records its fingerprint for the clip (it would then take the stranger for its own). The
// copy that waits is replaced by a job queued on the one pool thread behind its landing, so before its carry-over;
// the one with an HD copy at the row's report after it settled.
TEST(PackageBatch, AFileInPlaceOfALandedCopyLendsItsClipNoFingerprint) {
    for (const HandoffOutputMode mode : {HandoffOutputMode::primaryOnly, HandoffOutputMode::primaryAndHd}) {
        SCOPED_TRACE(int(mode));
        BatchRig rig;
        rig.plan.outputMode = mode;
        rig.add("A0001.mp4");
        const fs::path stranger = rig.root / "stranger.mp4";
        writeFile(stranger, "someone's");
        const std::string strangers = ContentHasher::quickFingerprint(stranger);
        const auto replace = [&] {
            std::error_code ec;
            fs::rename(stranger, rig.media / "A0001.mp4", ec);
        };
        QThreadPool* const pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        if (mode == HandoffOutputMode::primaryOnly) {
            pool->setMaxThreadCount(1);
            // The first flush that finds the copy waiting is its landing's.
            rig.services.flush = [&, replaced = false](int fd) mutable {
                if (!replaced && !namesStartingWith(rig.media, ".tmp").empty()) {
                    replaced = true;
                    pool->start(replace);
                }
                return flushFileSystem(fd);
            };
        }
        SelectsHandoffEngine engine(rig.services);
        const auto result = await(engine.run(rig.plan, {rig.card.string()}, [&](const HandoffProgress& p) {
            if (mode == HandoffOutputMode::primaryAndHd && p.phase == Phase::copyingHD && fs::exists(stranger))
                replace();
        }));
        QCoreApplication::processEvents();
        pool->setMaxThreadCount(threads);

        ASSERT_FALSE(fs::exists(stranger)) << "the copy was replaced";
        ASSERT_TRUE(result.projectFilePath);
        const Project project = ProjectFile::load(*result.projectFilePath);
        ASSERT_EQ(project.videos.size(), 1u);
        EXPECT_NE(project.videos[0].contentHash, strangers);
    }
}
