#include "import/ImportRun.h"
#include "import/TranscriptionQueue.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "support/TempFiles.h"

#include <QSignalSpy>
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

// A second run starts from no outcome; a run asked to start while one is going is refused.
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

}  // namespace
}  // namespace dorvik
