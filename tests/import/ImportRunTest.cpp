#include "color/engine/LogFormatDetectionService.h"
#include "color/engine/LogFormatDetector.h"
#include "import/ImportRun.h"
#include "import/MetadataProbeService.h"
#include "import/MetadataProcessor.h"
#include "import/TranscriptionQueue.h"
#include "model/ContentHasher.h"
#include "model/DetectedLogFormat.h"
#include "model/ProjectCache.h"
#include "platform/media/MediaAsset.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include "support/Await.h"
#include "support/DriveKinds.h"
#include "support/FuseDrive.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"
#include "support/TempFiles.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <map>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

class RecordingQueue : public TranscriptionQueue {
public:
    std::vector<std::string> clipIds;
    void enqueue(const VideoItem& clip, TranscriptionModelTier, ProjectStore&, bool) override {
        clipIds.push_back(clip.id);
    }
};

// An open project and footage, with an import run and no screen at all.
struct RunRig : StoreRig {
    TempDir footage;
    TempDir projects;
    fs::path projectFile = projects / "P1.qvdorvik";
    fs::path media = projects / "media";
    std::shared_ptr<RecordingQueue> queue = std::make_shared<RecordingQueue>();
    std::shared_ptr<ImportRun> run;

    RunRig() {
        Project project = makeProject(0);
        project.filePath = projectFile.string();
        io->files[projectFile] = project;
        test::await(store.open(projectFile));
        run = std::make_shared<ImportRun>(&store, queue, ImportRun::Services{probe, detection, {}});
    }

    ImportPreviewRow row(const std::string& name, bool transcribe = false) {
        writeFile(footage / name, "video " + name);
        return rowOf(name, transcribe);
    }
    // A row for a file already in the footage folder.
    ImportPreviewRow rowOf(const std::string& name, bool transcribe = false) {
        ImportPreviewRow r;
        r.id = name;
        r.source.id = name;
        r.source.path = footage / name;
        r.source.fileSizeBytes = fs::file_size(footage / name);
        r.proposedName = name;
        r.hasSpeech = r.autoTranscribeOnImport = transcribe;
        return r;
    }

    void runToEnd(std::vector<ImportPreviewRow> rows, ImportRun::Settings settings) {
        QSignalSpy finished(run.get(), &ImportRun::finished);
        run->start(std::move(rows), std::move(settings));
        for (int i = 0; i < 600 && run->isRunning(); ++i) finished.wait(100);
        ASSERT_FALSE(run->isRunning());
        ASSERT_EQ(finished.count(), 1);
    }
};

TEST(ImportRunWithoutScreen, CopiesOrReferencesCommitsReadsSavesAndQueues) {
    for (const SourceImportMode mode : {SourceImportMode::copied, SourceImportMode::inPlace}) {
        SCOPED_TRACE(mode == SourceImportMode::copied ? "copied" : "in place");
        RunRig t;
        std::vector<ImportPreviewRow> rows{t.row("A.MOV", true), t.row("B.MOV")};
        t.runToEnd(rows, {mode, t.media});

        EXPECT_EQ(t.run->succeededCount(), 2);
        EXPECT_EQ(t.run->failedCount(), 0);
        EXPECT_EQ(t.run->progress(), (ImportProgress{2, 2, "Reading metadata: B.MOV", 0, 0}));
        const Project& p = *t.store.project();
        ASSERT_EQ(p.videos.size(), 2u);
        const fs::path folder = mode == SourceImportMode::copied ? t.media : t.footage.path();
        EXPECT_EQ(p.videos[0].sourcePath, (folder / "A.MOV").string());
        EXPECT_EQ(p.videos[0].sourceImportMode, mode);
        EXPECT_EQ(readFile(folder / "B.MOV"), "video B.MOV");
        EXPECT_EQ(p.videos[1].durationSeconds, 4) << "the metadata step filled it in";
        EXPECT_EQ(t.io->files.at(t.projectFile).videos.size(), 2u) << "saved";
        EXPECT_EQ(t.queue->clipIds, std::vector<std::string>{p.videos[0].id}) << "only the marked clip";
        EXPECT_EQ(t.store.undoDepth(), 1u);
    }
}

// Footage still being offloaded when it was scanned, complete when imported (or cut short, or written over with as
// many other bytes): the clip records the size and fingerprint of the file it uses as imported, not the scan's,
// whether copied or used in place.
TEST(ImportRunWithoutScreen, ASourceThatGrewSinceTheScanIsRecordedAsImported) {
    struct Change {
        const char* name;
        std::string bytes;
    };
    const std::vector<Change> changes = {{"grew", std::string(1'500'000, 'a') + std::string(2'000'000, 'b')},
                                         {"shrank", std::string(700'000, 'a')},
                                         {"rewritten, same size", std::string(1'500'000, 'c')}};
    for (const Change& change : changes)
        for (const SourceImportMode mode : {SourceImportMode::copied, SourceImportMode::inPlace}) {
            SCOPED_TRACE(std::string(change.name) + (mode == SourceImportMode::copied ? ", copied" : ", in place"));
            RunRig t;
            writeFile(t.footage / "C0001.MP4", std::string(1'500'000, 'a'));
            ImportPreviewRow row = t.rowOf("C0001.MP4");
            row.source.contentHash = ContentHasher::quickFingerprint(row.source.path);
            writeFile(row.source.path, change.bytes);
            t.runToEnd({row}, {mode, t.media});

            const Project& p = *t.store.project();
            ASSERT_EQ(p.videos.size(), 1u);
            const VideoItem& clip = p.videos[0];
            const ContentHasher::Measured file = ContentHasher::measure(clip.sourcePath);
            EXPECT_EQ(file.sizeBytes, change.bytes.size());
            EXPECT_EQ(clip.fileSizeBytes, int64_t(file.sizeBytes));
            EXPECT_EQ(clip.contentHash, file.fingerprint);
            EXPECT_NE(clip.contentHash, row.source.contentHash);
        }
}

// The import stops at the first request: no further row, no metadata, the copies made so far kept.
TEST(ImportRunWithoutScreen, ACancelStopsAtOnceAndKeepsWhatLanded) {
    RunRig t;
    std::vector<ImportPreviewRow> rows{t.row("A.MOV"), t.row("B.MOV"), t.row("C.MOV")};
    QObject::connect(t.run.get(), &ImportRun::progressChanged, [&] {
        if (t.run->progress() && t.run->progress()->index == 2) t.run->cancel();
    });
    t.runToEnd(rows, {SourceImportMode::copied, t.media});
    EXPECT_EQ(t.run->succeededCount(), 1);
    ASSERT_EQ(t.store.project()->videos.size(), 1u);
    EXPECT_EQ(t.store.project()->videos[0].fileName, "A.MOV");
    EXPECT_TRUE(t.probe->probed.empty());
    EXPECT_FALSE(fs::exists(t.media / "B.MOV"));
    EXPECT_TRUE(namesStartingWith(t.media, ".tmp.").empty());
}

// A long run copies several rows at once and syncs one batch while the next copies. A failure among them, a
// cancel in the middle of a batch: each row still lands, fails or is dropped in its place, and nothing is left
// half-written.
TEST(ImportRunWithoutScreen, ManyRowsLandInOrderWhateverFailsOrCancels) {
    struct Case {
        const char* name;
        std::vector<int> missing;  // rows (from 1) whose source is gone
        int cancelAt;              // the row shown when the run is cancelled; 0 for none
        int landed;
    };
    const std::vector<Case> cases{
        {"failures among many", {5, 40}, 0, 68},
        {"cancel mid-batch", {}, 40, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig t;
        std::vector<ImportPreviewRow> rows;
        char name[16];
        for (int i = 1; i <= 70; ++i) {
            std::snprintf(name, sizeof name, "C%02d.MOV", i);
            rows.push_back(t.row(name));
        }
        std::vector<std::string> failed;
        for (const int i : c.missing) {
            fs::remove(rows[std::size_t(i - 1)].source.path);
            failed.push_back(rows[std::size_t(i - 1)].proposedName);
        }
        QObject::connect(t.run.get(), &ImportRun::progressChanged, [&] {
            if (c.cancelAt && t.run->progress() && t.run->progress()->index == c.cancelAt) t.run->cancel();
        });
        t.runToEnd(rows, {SourceImportMode::copied, t.media});

        EXPECT_EQ(t.run->succeededCount(), c.landed);
        std::vector<std::string> reported;
        for (const ImportRun::Failure& f : t.run->failures()) reported.push_back(f.filename);
        EXPECT_EQ(reported, failed);
        const Project& p = *t.store.project();
        ASSERT_EQ(p.videos.size(), std::size_t(c.landed));
        std::size_t next = 0;
        for (const ImportPreviewRow& row : rows) {
            if (std::find(failed.begin(), failed.end(), row.proposedName) != failed.end()) continue;
            if (next == p.videos.size()) {
                EXPECT_FALSE(fs::exists(t.media / row.proposedName)) << row.proposedName;
                continue;
            }
            EXPECT_EQ(p.videos[next].fileName, row.proposedName);
            EXPECT_EQ(readFile(t.media / row.proposedName), "video " + row.proposedName);
            ++next;
        }
        EXPECT_TRUE(namesStartingWith(t.media, ".tmp.").empty());
    }
}

// A copy import into a project's folder: the user's own file keeps its name and the clip lands beside it, whole.
void importsBesideTheUsersFile(RunRig& t, const fs::path& media) {
    writeFile(media / "A.MOV", "the user's own");
    std::vector<ImportPreviewRow> rows{t.row("A.MOV"), t.row("B.MOV")};
    t.runToEnd(rows, {SourceImportMode::copied, media});
    for (const ImportRun::Failure& f : t.run->failures()) ADD_FAILURE() << f.filename << ": " << f.message;
    EXPECT_EQ(t.run->succeededCount(), 2);
    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 2u);
    EXPECT_EQ(p.videos[0].sourcePath, (media / "A (2).MOV").string());
    EXPECT_EQ(readFile(media / "A.MOV"), "the user's own");
    EXPECT_EQ(readFile(media / "A (2).MOV"), "video A.MOV");
    EXPECT_EQ(readFile(media / "B.MOV"), "video B.MOV");
    EXPECT_TRUE(namesStartingWith(media, ".tmp.").empty());
}

TEST(ImportRunWithoutScreen, ACopyImportLandsBesideTheUsersFilesOnEveryDrive) {
    for (const DriveKind& kind : kDriveKinds) {
        SCOPED_TRACE(kind.what);
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        RunRig t;
        importsBesideTheUsersFile(t, t.media);
    }
}

TEST(DrivesOnFuse, ACopyImportIntoAProjectOnAnExFatDrive) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    RunRig t;
    importsBesideTheUsersFile(t, *drive / "media");
}

// A second run starts from no outcome; a run asked to start while one is going is refused.
// A destination that is a link (a project's "media" leading to a folder of someone's) is opened never through the
// link: it receives nothing, its root is not approved, nothing is committed, and every row says why.
TEST(ImportRunWithoutScreen, ADestinationThatIsALinkReceivesNothing) {
    RunRig t;
    TempDir elsewhere;
    writeFile(elsewhere / "A.MOV", "someone's own");
    fs::create_directory_symlink(elsewhere.path(), t.media);
    std::vector<ImportPreviewRow> rows{t.row("A.MOV"), t.row("B.MOV")};
    t.runToEnd(rows, {SourceImportMode::copied, t.media});

    EXPECT_EQ(t.run->succeededCount(), 0);
    EXPECT_EQ(t.run->failedCount(), 2);
    const std::string why = "Failed to write " + t.media.string() + ": it is a link to " + elsewhere.path().string();
    EXPECT_EQ(t.run->failures(), (std::vector<ImportRun::Failure>{{"A.MOV", why}, {"B.MOV", why}}));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(elsewhere.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"A.MOV"});
    EXPECT_EQ(readFile(elsewhere / "A.MOV"), "someone's own");
    EXPECT_TRUE(t.store.project()->videos.empty());
    EXPECT_TRUE(t.roots->approved.empty());
}

TEST(ImportRunWithoutScreen, EachRunStartsAfreshAndOneRunsAtATime) {
    RunRig t;
    std::vector<ImportPreviewRow> first{t.row("A.MOV"), t.row("gone.MOV")};
    fs::remove(t.footage / "gone.MOV");
    t.runToEnd(first, {SourceImportMode::copied, t.media});
    EXPECT_EQ(t.run->failedCount(), 1);
    ASSERT_EQ(t.run->failures().size(), 1u);
    EXPECT_EQ(t.run->failures()[0].filename, "gone.MOV");

    QSignalSpy finished(t.run.get(), &ImportRun::finished);
    t.run->start({t.row("B.MOV")}, {SourceImportMode::copied, t.media});
    EXPECT_EQ(t.run->failedCount(), 0);
    EXPECT_TRUE(t.run->failures().empty());
    t.run->start({t.row("C.MOV")}, {SourceImportMode::copied, t.media});
    for (int i = 0; i < 600 && t.run->isRunning(); ++i) finished.wait(100);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(t.run->succeededCount(), 1);
    EXPECT_EQ(t.store.project()->videos.size(), 2u) << "A and B; C was never started";
    EXPECT_FALSE(fs::exists(t.media / "C.MOV"));
}

// Five clips whose readings finish in reverse order.
struct OverlappingRun : RunRig {
    std::shared_ptr<OverlappingProbe> overlapping = std::make_shared<OverlappingProbe>();
    std::vector<ImportPreviewRow> rows{row("A.MOV"), row("B.MOV"), row("C.MOV"), row("D.MOV"), row("709.MOV")};
    OverlappingRun() { run = std::make_shared<ImportRun>(&store, queue, ImportRun::Services{overlapping, detection, {}}); }
};

// Several clips are read at once, and their facts land in the project in clip order whatever order they
// finish in, each with its own log-format guess.
TEST(ImportRunWithoutScreen, ReadsClipsTogetherAndRecordsThemInClipOrder) {
    OverlappingRun t;
    const auto& probe = t.overlapping;
    std::vector<std::string> recorded;  // file names, in the order their facts arrived
    QObject::connect(&t.store, &ProjectStore::projectChanged, [&] {
        for (const VideoItem& clip : t.store.project()->videos)
            if (clip.durationSeconds > 0 && std::find(recorded.begin(), recorded.end(), clip.fileName) == recorded.end())
                recorded.push_back(clip.fileName);
    });
    t.runToEnd(t.rows, {SourceImportMode::inPlace, std::nullopt});

    EXPECT_GT(probe->mostAtOnce, 1);
    EXPECT_EQ(recorded, (std::vector<std::string>{"A.MOV", "B.MOV", "C.MOV", "D.MOV", "709.MOV"}));
    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 5u);
    EXPECT_EQ(p.videos[3].durationSeconds, 4);
    EXPECT_EQ(p.videos[3].detectedLogFormat, DetectedLogFormat::unknown);
    EXPECT_EQ(p.videos[4].durationSeconds, 5);
    EXPECT_EQ(p.videos[4].detectedLogFormat, DetectedLogFormat::rec709Standard);
    EXPECT_EQ(t.store.undoDepth(), 1u);
}

// A cancel while the clips are read records no further facts, and the run ends only once the readings under
// way have finished (they write into the project's cache folder).
TEST(ImportRunWithoutScreen, ACancelWhileReadingRecordsNoFurtherFacts) {
    OverlappingRun t;
    QObject::connect(t.run.get(), &ImportRun::progressChanged, [&] {
        const auto& progress = t.run->progress();
        if (progress && progress->index == 2 && progress->currentFilename.starts_with("Reading")) t.run->cancel();
    });
    t.runToEnd(t.rows, {SourceImportMode::inPlace, std::nullopt});
    EXPECT_EQ(t.overlapping->going, 0);
    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 5u);
    std::vector<double> seconds;
    for (const VideoItem& clip : p.videos) seconds.push_back(clip.durationSeconds);
    EXPECT_EQ(seconds, (std::vector<double>{1, 2, 0, 0, 0}));
}

// With the application's probe and detection, what the import records for each kind of file is what reading
// the clips one at a time, each service opening the file itself, gives: facts, thumbnail pictures and guesses.
TEST(ImportRunWithoutScreen, TheImportRecordsWhatReadingEachClipAloneGives) {
    RunRig t;
    t.run = std::make_shared<ImportRun>(&t.store, t.queue,
                                        ImportRun::Services{std::make_shared<MetadataProbeService>(),
                                                            std::make_shared<LogFormatDetectionService>(), {}});
    makeClip(t.footage, "plain.mp4");
    makeRotatedClip(t.footage);
    makeTaggedClip(t.footage, "bt709", "tagged709.mp4");
    makeTaggedClip(t.footage, "arib-std-b67", "hlg.mp4");
    generateMedia(t.footage / "slog.mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-metadata", "comment=Picture Profile: S-Log3"});
    makeAudioOnly(t.footage);
    makeTruncatedClip(t.footage);
    writeFile(t.footage / "notes.mov", "not media");
    std::vector<ImportPreviewRow> rows;
    for (const auto& entry : fs::directory_iterator(t.footage.path())) rows.push_back(t.rowOf(entry.path().filename().string()));
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    t.runToEnd(rows, {SourceImportMode::inPlace, std::nullopt});

    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), rows.size());
    const fs::path cache = project_cache::folder(t.projectFile.string());
    TempDir alone;
    for (const VideoItem& clip : p.videos) {
        SCOPED_TRACE(clip.fileName);
        MediaFacts facts = MetadataProcessor::processBlocking(clip.id, clip.sourcePath, alone.path());
        // The picture taken from an opening of its own.
        std::error_code ignored;
        fs::remove_all(alone / "thumbnails", ignored);
        if (facts.durationSeconds > 0)
            facts.thumbnailRelativePath = MetadataProcessor::makeThumbnail(MediaAsset::open(clip.sourcePath), clip.id,
                                                                           alone.path(), facts.durationSeconds);
        const auto guess = test::await(LogFormatDetector::detect(clip.sourcePath));
        EXPECT_EQ(clip.durationSeconds, facts.durationSeconds);
        EXPECT_EQ(clip.width, facts.width);
        EXPECT_EQ(clip.height, facts.height);
        EXPECT_EQ(clip.fps, facts.fps);
        EXPECT_EQ(clip.codec, facts.codec);
        EXPECT_EQ(clip.audioCodec, facts.audioCodec);
        EXPECT_EQ(clip.bitRateBps, facts.bitRateBps);
        EXPECT_EQ(clip.thumbnailPath, facts.thumbnailRelativePath);
        EXPECT_EQ(clip.detectedLogFormat, guess.first);
        EXPECT_EQ(clip.detectedLogConfidence, guess.second);
        if (facts.thumbnailRelativePath) {
            EXPECT_EQ(readFile(cache / *facts.thumbnailRelativePath), readFile(alone / *facts.thumbnailRelativePath));
        }
    }
    const auto named = [&p](const std::string& name) {
        return *std::find_if(p.videos.begin(), p.videos.end(), [&](const VideoItem& c) { return c.fileName == name; });
    };
    // The table covers what it means to: pictures, a log name, a declared curve and files without facts.
    EXPECT_TRUE(named("plain.mp4").thumbnailPath);
    EXPECT_EQ(named("slog.mp4").detectedLogFormat, DetectedLogFormat::sonySLog3);
    EXPECT_EQ(named("tagged709.mp4").detectedLogFormat, DetectedLogFormat::rec709Standard);
    EXPECT_EQ(named("hlg.mp4").detectedLogConfidence, 0.6);
    EXPECT_EQ(named("notes.mov").durationSeconds, 0);
    EXPECT_EQ(t.run->unreadableFiles(), (std::vector<std::string>{"cut.mp4", "notes.mov"}));
}

}  // namespace
}  // namespace dorvik
