// The transcriptions and reframe renders the user started belong to the open project, not to the workspace
// being on screen: the import and output screens that take its place leave them running; closing the project
// stops them.
#include "workspace/views/ProjectWorkspaceWindow.h"

#include "app/CommandBus.h"
#include "kit/views/Style.h"
#include "platform/Settings.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "speech/SpeechRig.h"
#include "store/AppPreferences.h"
#include "store/ManualClock.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/WorkspaceScreens.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace dorvik;
namespace fs = std::filesystem;
using ReframeStatus = ReframeQueueService::Job::Status;
using Phase = TranscriptionJobStatus::Phase;

namespace {

// A render that writes nothing and runs until its token is hard.
ReframeQueueService::Renderer endlessRender() {
    // The lambda captures nothing and takes its arguments by value. A coroutine keeps its
    // parameters in its own frame, so the token and the callback stay valid across each wait.
    return [](ReframeExportService::Input, std::shared_ptr<CancelToken> token,
              std::function<void(double)> progress) -> QCoro::Task<fs::path> {
        // Reports half done once, then polls the token every 2 ms. A cancel stage other than hard
        // does not end the loop.
        progress(0.5);
        while (token->stage() != CancelStage::hard) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        // The only way out is this exception, so the job can never finish by itself and look as if
        // it had survived.
        throw ReframeExportService::ServiceError::cancelled();
    };
}

}  // namespace

// Starts one transcription and one render, takes both through the import, export and handoff
// screens, and then closes the project. Both must be under way before the first screen change, or
// there would be nothing to interrupt.
TEST(BackgroundWork, TheImportAndOutputScreensLeaveItRunningClosingTheProjectStopsIt) {
    test::SpeechRig t;
    Settings settings{QString::fromStdString((t.dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    ReframePreferences reframePreferences{settings, t.dir.path()};
    CommandBus bus;
    TextScaler scaler;
    ProjectWorkspaceWindow::Services services{t.store, preferences};
    services.commands = &bus;
    services.scaler = &scaler;
    services.clock = std::make_shared<test::ManualClock>();
    services.transcription = t.service.get();
    services.reframeRender = endlessRender();
    services.reframePreferences = &reframePreferences;
    // The services are moved into the window, so every field has to be filled in before this line.
    ProjectWorkspaceWindow window(std::move(services));
    ReframeQueueService& queue = *window.reframeQueue();
    window.resize(1280, 760);
    window.show();
    QApplication::processEvents();

    // The latch is in place before the job is queued, so the engine stops at it and the
    // transcription stays unfinished while the screens change.
    t.engine->hold = std::make_shared<test::Latch>();
    t.enqueue("A");
    ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
    ReframeQueueService::Job render;
    render.id = "R1";
    render.sourceVideoId = t.clip("B").id;
    render.displayName = "B.mov → 9:16";
    render.input.source = fs::weakly_canonical(t.footage) / "B.mov";
    render.input.destination = t.dir / "out" / "B.mp4";
    queue.append({render});
    ASSERT_TRUE(t.waitFor([&] { return queue.jobs().front().status == ReframeStatus::running; }));

    ProjectLoadedView& state = window.state();
    QTest::mouseClick(window.modeBar()->importButton(), Qt::LeftButton);
    ASSERT_NE(window.replacingScreen(), nullptr);
    state.flags().isImporting.set(false);
    window.screens().openExport();
    ASSERT_NE(window.replacingScreen(), nullptr) << "the export screen";
    state.flags().outputSubMode.set(OutputSubMode::handoff);
    // Runs the event loop for a moment, so that a cancel set off by the screen change has time to
    // show.
    QTest::qWait(50);
    state.flags().isExporting.set(false);
    ASSERT_TRUE(window.contentShown());
    QTest::qWait(50);
    ASSERT_TRUE(t.service->hasJob("A"));
    EXPECT_NE(t.status("A").phase, Phase::cancelled);
    EXPECT_EQ(queue.jobs().front().status, ReframeStatus::running);
    // A job that was asked to stop could still count as running for a while. The untouched token
    // shows that nobody asked.
    EXPECT_EQ(queue.currentCancelToken()->stage(), CancelStage::none);

    test::await(t.store.close());
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_EQ(t.status("A").phase, Phase::cancelled);
    // The render ends only at the hard stage, so an idle queue means that closing took the token
    // that far.
    ASSERT_TRUE(t.waitFor([&] { return !queue.isRunning(); }));
    EXPECT_EQ(queue.jobs().front().status, ReframeStatus::cancelled);
}
