// The transcription service where the workspace meets it: the footage import queues real jobs that end in
// sidecars; the import or an output screen taking the workspace's place leaves running ones alone, the
// project's window going stops them.
#include "WorkspaceRig.h"

#include "import_ui/ImportRig.h"
#include "speech/SpeechRig.h"
#include "speech/TranscriptSidecarStore.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using Phase = TranscriptionJobStatus::Phase;

// Holds a transcription midway, then leaves the workspace in two ways: covering it with the import
// screen must keep the job, stopping the view's background work must cancel it without a sidecar.
TEST(TranscriptionWiring, LeavingTheWorkspaceKeepsTranscriptionsWhichStopWithTheProjectsWindow) {
    test::SpeechRig t;
    workspace_test::FakeKeyMonitors monitors;
    ProjectLoadedView view(t.store, monitors, workspace_test::silentPlayer());
    view.setTranscriptionService(t.service.get());
    // Set before the job is queued, so the engine stops at the latch and the job is surely still
    // running when the view disappears.
    t.engine->hold = std::make_shared<test::Latch>();
    view.onAppear();
    t.enqueue("A");
    ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
    // Raised before onDisappear, so the view disappears with an import already under way.
    view.flags().isImporting.set(true);
    view.onDisappear();
    // Gives a cancellation started by onDisappear time to show before the job is checked.
    QTest::qWait(50);
    ASSERT_TRUE(t.service->hasJob("A")) << "the import screen only covers the workspace";
    EXPECT_NE(t.status("A").phase, Phase::cancelled);

    view.stopBackgroundWork();
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_EQ(t.status("A").phase, Phase::cancelled);
    EXPECT_FALSE(std::filesystem::exists(t.sidecar("A")));
}

TEST(TranscriptionWiring, AnImportWithTranscriptionOnEndsInASidecar) {
    test::ImportRig t;
    test::TempDir temporary;
    test::FakeExtraction extraction(temporary.path());
    auto engine = std::make_shared<test::FakeEngine>();
    TranscriptionService::Services services;
    services.engine = engine;
    services.diarization = std::make_shared<test::FakeDiarizer>();
    services.extraction = extraction.functions();
    auto service = std::make_shared<TranscriptionService>(std::move(services));

    ImportViewModel::Services importServices;
    // Replaces the folder scan with the rig's list, copied out under its mutex.
    importServices.scan = [&t](const std::vector<std::filesystem::path>&, bool, const StopFlag*) {
        std::lock_guard lock(t.scanMutex);
        return t.found;
    };
    importServices.probe = t.probe;
    importServices.detection = t.detection;
    importServices.transcriptionTier = [] { return TranscriptionModelTier::accurate; };
    // Replaces the rig's view model with one that queues its jobs on the service built above.
    t.vm = std::make_shared<ImportViewModel>(&t.store, service, importServices);
    t.vm->setMode(SourceImportMode::inPlace);
    t.vm->addSource(t.footage.path());
    t.preview({test::realVideo(t, "A.MP4"), test::realVideo(t, "B.MP4")});
    // Two files are imported but only the first row is marked, so exactly one job is expected.
    t.vm->toggleHasSpeech(t.vm->previewRows()[0].id);
    t.vm->toggleAutoTranscribe(t.vm->previewRows()[0].id);
    t.runImport();

    const std::string id = t.store.project()->videos[0].id;
    // jobCount falls to 0 when the job ends, yet activeJobs still lists it, so the size of 1 below
    // counts a finished job.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->jobCount() == 0; }, 20000));
    EXPECT_EQ(service->activeJobs().size(), 1u) << "only the marked clip";
    EXPECT_EQ(service->status(id)->phase, Phase::done);
    const std::optional<Transcript> sidecar = TranscriptSidecarStore::load(id, *t.store.project());
    ASSERT_TRUE(sidecar);
    EXPECT_TRUE(sidecar->speakers);
    EXPECT_EQ(t.store.project()->videos[0].transcriptPath, "transcripts/" + id + ".json");
    // No working folder of the extraction may be left once the job is done.
    EXPECT_TRUE(test::namesStartingWith(temporary.path(), "dorvik-transcribe-").empty());
}

}  // namespace
}  // namespace dorvik
