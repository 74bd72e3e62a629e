#include "store/LogFormatBackfill.h"

#include "ManualClock.h"
#include "StoreFakes.h"
#include "TestProjects.h"

#include "store/ClipEdits.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Counts the detections and runs `during` while one is "reading", standing for what the user does meanwhile.
class CountingDetection : public FakeDetection {
public:
    std::vector<std::string> read;
    std::function<void(const std::string& file)> during;
    QCoro::Task<Guess> detect(fs::path source) override {
        read.push_back(source.filename().string());
        if (during) during(source.filename().string());
        co_return co_await FakeDetection::detect(source);
    }
};

// A store with project P1 open, whose clips' media are empty files in a temporary folder.
struct Backfill : StoreRig {
    TempDir media;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<CountingDetection> reader = std::make_shared<CountingDetection>();
    LogFormatBackfill backfill{reader, clock};

    // A clip whose media file exists: "slog…" names read as S-Log3, others as unknown.
    VideoItem clipWithMedia(const std::string& id, const std::string& file) {
        VideoItem c = makeClip(id);
        c.sourcePath = (media / file).string();
        writeFile(media / file, "");
        return c;
    }
    std::vector<VideoItem> clips(int n, const std::string& prefix = "c") {
        std::vector<VideoItem> v;
        for (int i = 1; i <= n; ++i) {
            const std::string id = prefix + std::to_string(i);
            v.push_back(clipWithMedia(id, "slog-" + id + ".mov"));
        }
        return v;
    }
    void open(Project p, const std::string& name = "P1.qvdorvik") {
        io->files[media / name] = std::move(p);
        QCoro::waitFor(store.open(media / name));
    }
    const Project& project() const { return *store.project(); }
    // Lets pauses pass until the run of `id` ends; the number of pauses.
    int finish(const std::string& id = "P1") {
        int pauses = 0;
        while (backfill.isRunning(id) && clock->pendingWaits() > 0) {
            clock->advanceBy(LogFormatBackfill::kPause);
            ++pauses;
        }
        return pauses;
    }
    int filled() const {
        int n = 0;
        for (const VideoItem& c : project().videos) n += c.detectedLogFormat ? 1 : 0;
        return n;
    }
};

TEST(LogFormatBackfill, NothingToDetectSetsTheFlagAtOnceWithoutHistory) {
    for (int clips : {0, 2}) {
        Backfill b;
        std::vector<VideoItem> v = b.clips(clips);
        for (VideoItem& c : v) c.detectedLogFormat = DetectedLogFormat::rec709Standard;
        b.open(makeProject(v));
        b.backfill.backfillIfNeeded(b.store);
        EXPECT_EQ(b.project().logFormatBackfillCompleted, true) << clips;
        EXPECT_TRUE(b.store.isDirty());
        EXPECT_EQ(b.saver->schedules, 1);
        EXPECT_FALSE(b.store.canUndo());
        EXPECT_FALSE(b.backfill.isRunning("P1"));
        EXPECT_TRUE(b.reader->read.empty());
    }
}

// On a read-only place nothing it finds could be saved: the project is left as opened, clean, for a later opening
// somewhere writable.
TEST(LogFormatBackfill, WaitsForAWritablePlace) {
    for (int clips : {0, 2}) {
        Backfill b;
        *b.readOnlyPlaces = true;
        b.open(makeProject(b.clips(clips)));
        b.backfill.backfillIfNeeded(b.store);
        EXPECT_FALSE(b.project().logFormatBackfillCompleted) << clips;
        EXPECT_FALSE(b.store.isDirty());
        EXPECT_FALSE(b.backfill.isRunning("P1"));
        EXPECT_TRUE(b.reader->read.empty());
    }
}

TEST(LogFormatBackfill, WritesBatchesOfTwentyAsUndoStepsThenTheFlag) {
    Backfill b;
    b.open(makeProject(b.clips(45)));
    b.backfill.backfillIfNeeded(b.store);
    EXPECT_TRUE(b.backfill.isRunning("P1"));
    b.backfill.backfillIfNeeded(b.store);  // a run is going: nothing more starts
    EXPECT_EQ(b.reader->read.size(), 1u);

    // One clip is read per pause; a batch is written with its twentieth finding.
    std::vector<std::pair<int, std::size_t>> progress;  // (filled, undo depth) after each pause
    int pauses = 0;
    while (b.backfill.isRunning("P1") && b.clock->pendingWaits() > 0) {
        progress.emplace_back(b.filled(), b.store.undoDepth());
        b.clock->advanceBy(LogFormatBackfill::kPause);
        ++pauses;
    }
    EXPECT_EQ(pauses, 45);
    EXPECT_EQ(progress[18], std::make_pair(0, std::size_t(0)));
    EXPECT_EQ(progress[19], std::make_pair(20, std::size_t(1)));
    EXPECT_EQ(progress[39], std::make_pair(40, std::size_t(2)));
    EXPECT_EQ(progress[44], std::make_pair(40, std::size_t(2)));
    EXPECT_EQ(b.filled(), 45);
    EXPECT_EQ(b.store.undoDepth(), 3u);
    EXPECT_EQ(b.project().logFormatBackfillCompleted, true);
    EXPECT_EQ(clip(b.project(), 44).detectedLogFormat, DetectedLogFormat::sonySLog3);
    EXPECT_EQ(clip(b.project(), 44).detectedLogConfidence, 0.95);
    EXPECT_EQ(b.saver->schedules, 4);  // three batches and the flag
    EXPECT_FALSE(b.backfill.isRunning("P1"));

    // A whole project per snapshot: undoing the last batch also takes the flag set after it.
    b.store.undo();
    EXPECT_EQ(b.filled(), 40);
    EXPECT_FALSE(b.project().logFormatBackfillCompleted.value_or(false));

    // Done: later calls read nothing.
    b.store.redo();
    b.backfill.backfillIfNeeded(b.store);
    EXPECT_EQ(b.reader->read.size(), 45u);
}

TEST(LogFormatBackfill, SkipsWhatCannotBeReadAndKeepsWhatTheUserSet) {
    Backfill b;
    std::vector<VideoItem> v = b.clips(5);
    v[0].sourcePath = (b.media / "missing.mov").string();
    v[1].sourcePath.clear();
    v[2] = b.clipWithMedia("c3", "notes.txt");
    b.open(makeProject(v));
    // While the first readable clip is read, the user re-detects c5: the run still reads c5 but keeps the user's result.
    b.reader->during = [&](const std::string&) {
        b.store.apply(clip_edits::applyDetectedLogFormat("c5", DetectedLogFormat::canonCLog3, 0.5));
    };
    b.backfill.backfillIfNeeded(b.store);
    EXPECT_EQ(b.finish(), 2);  // skipped clips get no pause
    EXPECT_EQ(b.reader->read, (std::vector<std::string>{"slog-c4.mov", "slog-c5.mov"}));
    const Project& p = b.project();
    for (int i : {0, 1, 2}) EXPECT_FALSE(clip(p, i).detectedLogFormat) << i;
    EXPECT_EQ(clip(p, 3).detectedLogFormat, DetectedLogFormat::sonySLog3);
    EXPECT_EQ(clip(p, 4).detectedLogFormat, DetectedLogFormat::canonCLog3);
    EXPECT_EQ(clip(p, 4).detectedLogConfidence, 0.5);
    EXPECT_EQ(p.logFormatBackfillCompleted, true);  // skipped clips are not retried
}

TEST(LogFormatBackfill, ClipDeletedDuringTheRunIsSkipped) {
    Backfill b;
    b.open(makeProject(b.clips(3)));
    b.reader->during = [&](const std::string& file) {
        if (file != "slog-c1.mov") return;
        b.store.apply(ProjectEdit<>{false, true, [](Project& p, ProjectEdit<>::Date) { p.videos.erase(1); }});
    };
    b.backfill.backfillIfNeeded(b.store);
    b.finish();
    EXPECT_EQ(b.reader->read, (std::vector<std::string>{"slog-c1.mov", "slog-c3.mov"}));
    EXPECT_EQ(b.filled(), 2);
}

TEST(LogFormatBackfill, ClosingStopsTheRunAndTheNextOpeningResumes) {
    Backfill b;
    b.open(makeProject(b.clips(25)));
    b.backfill.backfillIfNeeded(b.store);
    for (int i = 0; i < 22; ++i) b.clock->advanceBy(LogFormatBackfill::kPause);  // 23 read, 20 written
    QCoro::waitFor(b.store.close());
    b.clock->advanceBy(LogFormatBackfill::kPause);
    EXPECT_FALSE(b.backfill.isRunning("P1"));
    EXPECT_EQ(b.reader->read.size(), 23u);

    b.open(b.io->files.at(b.media / "P1.qvdorvik"));  // as the close saved it
    EXPECT_EQ(b.filled(), 20);
    EXPECT_FALSE(b.project().logFormatBackfillCompleted.value_or(false));
    b.reader->read.clear();
    b.backfill.backfillIfNeeded(b.store);
    EXPECT_EQ(b.finish(), 5);
    EXPECT_EQ(b.reader->read.size(), 5u);
    EXPECT_EQ(b.filled(), 25);
    EXPECT_EQ(b.project().logFormatBackfillCompleted, true);
}

TEST(LogFormatBackfill, AnotherProjectOpenedDuringTheRunIsNeverWritten) {
    struct Case {
        const char* what;
        std::string otherId;
        std::string otherFile;
    };
    for (const Case& c : {Case{"another project", "P2", "P2.qvdorvik"},
                          Case{"a copy with the same id in another file", "P1", "copy.qvdorvik"}}) {
        Backfill b;
        b.open(makeProject(b.clips(3)));
        b.backfill.backfillIfNeeded(b.store);  // reads c1, then pauses
        std::vector<VideoItem> others = b.clips(2, "o");
        Project other = makeProject(others, c.otherId);
        b.open(other, c.otherFile);
        const int pauses = b.finish("P1");
        EXPECT_EQ(pauses, 1) << c.what;
        EXPECT_FALSE(b.backfill.isRunning("P1")) << c.what;
        EXPECT_EQ(b.reader->read.size(), 1u) << c.what;
        EXPECT_EQ(b.filled(), 0) << c.what;
        EXPECT_FALSE(b.project().logFormatBackfillCompleted.value_or(false)) << c.what;
        EXPECT_FALSE(b.store.isDirty()) << c.what;
    }
}

}  // namespace
}  // namespace dorvik
