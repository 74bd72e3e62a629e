// Each output sheet driven against a fake engine: the run's progress on the running stage, the cancel requests
// reaching the engine's token, and the engine's result on the done stage, without media.
#include "output_ui/views/ExportView.h"
#include "output_ui/views/SelectsHandoffView.h"

#include "kit/views/Style.h"
#include "export/ExportRunner.h"
#include "handoff/HandoffRunner.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/ExportConfigureStageView.h"
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"
#include "output_ui/views/HandoffConfigureStageView.h"
#include "output_ui/views/HandoffDoneStageView.h"
#include "output_ui/views/HandoffRunningStageView.h"
#include "platform/Settings.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"
#include "support/SheetColumn.h"
#include "support/TempFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <coroutine>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Holds a run until the test lets it finish.
class Gate {
public:
    // The awaiter refers to the gate, so the gate must outlive the coroutine that waits on it.
    auto wait() {
        struct Awaiter {
            Gate& gate;
            // Once open, the gate lets a run pass without suspending, so a test may open it before
            // the run begins.
            bool await_ready() const { return gate.open_; }
            // There is room for one waiting coroutine; a second would overwrite the first, which
            // would then never resume.
            void await_suspend(std::coroutine_handle<> waiting) { gate.waiting_ = waiting; }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    // The waiting run resumes inside this call, so a test must set the engine's result before
    // opening the gate. The gate does not close again.
    void open() {
        open_ = true;
        // The handle is cleared before resuming, so a second call to open() cannot resume the same
        // coroutine twice.
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
    }

private:
    bool open_ = false;
    std::coroutine_handle<> waiting_;
};

// Sends one prepared report, holds at the gate, then gives back whatever result the test has set
// by then. The jobs it was handed are kept for inspection.
class FakeExportEngine : public ExportRunner {
public:
    ExportProgress report;
    ExportBatchResult result;
    std::vector<ExportRowJob> jobs;
    Gate gate;

    QCoro::Task<ExportBatchResult> run(ExportBatchInput, std::vector<ExportRowJob> rows, std::vector<std::string>,
                                       ExportDestination, ProgressCallback progress) override {
        // Nothing suspends between here and the gate, so a test that sees isRunning() from the
        // event loop also finds the jobs stored and the report sent.
        beginRun();
        jobs = std::move(rows);
        progress(report);
        co_await gate.wait();
        endRun();
        // Read only after the gate, so the test can fill it in while the run is held.
        co_return result;
    }
};

// The same held run for the handoff side. The plan stays empty until a run begins, which lets a
// test tell whether one arrived.
class FakeHandoffEngine : public HandoffRunner {
public:
    HandoffProgress report;
    HandoffResult result;
    std::optional<HandoffPlan> plan;
    Gate gate;

    QCoro::Task<HandoffResult> run(HandoffPlan given, std::vector<std::string>, ProgressCallback progress) override {
        beginRun();
        plan = std::move(given);
        progress(report);
        co_await gate.wait();
        endRun();
        co_return result;
    }
};

// A project of two clips, the first selected whole, the second with a selected subclip.
Project twoClips(const fs::path& folder) {
    Project p = test::smallProject(0);
    p.name = "Harbour";
    // The project file and the clips are only named, not written; the fake engines read no media.
    p.filePath = (folder / "Harbour" / "harbour.qvdorvik").string();
    for (const std::string id : {"c1", "c2"}) {
        VideoItem clip = test::smallClip(id, id == "c2" ? 1 : 0);
        clip.fileName = "A00" + id.substr(1) + ".mp4";
        clip.durationSeconds = 2;
        clip.selectedForExport = id == "c1";
        for (Subclip& s : clip.subclips) {
            s.inSeconds = 0.4;
            s.outSeconds = 1.2;
            // c2 is not selected as a whole, so this flag is what gives it a row.
            s.selectedForExport = true;
        }
        p.videos.push_back(clip);
    }
    return p;
}

// The two clips open in the store, saved where an export plans its folder.
void openTwoClips(test::StoreRig& rig, const fs::path& folder) {
    const Project project = twoClips(folder);
    rig.store.setProject(project);
    rig.store.setFilePath(fs::path(project.filePath));
}

}  // namespace

// Maximised, both sheets use the window's width, centred: settings while configuring, the report when done.
TEST(OutputSheetsOverFakeEngines, AMaximisedWindowWidensAndCentresTheColumn) {
    test::TempDir dir;
    // Keeps the preferences in the temporary folder, so the test neither reads nor changes the
    // user's own.
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    test::StoreRig rig;
    openTwoClips(rig, dir.path());
    TextScaler scaler;
    auto engine = std::make_shared<FakeExportEngine>();
    engine->result = ExportBatchResult::make({}, {}, std::nullopt, std::nullopt);
    // Opened in advance: this run has nothing to hold for, and the test only needs the done stage
    // to appear.
    engine->gate.open();
    // The factory hands out the engine the test holds, so the test can steer the very run that the
    // sheet starts.
    auto exportModel = std::make_shared<ExportViewModel>(ExportViewModel::EngineFactory([engine] { return engine; }));
    ExportView exportView(exportModel, rig.store, OutputSubMode::export_, {}, &scaler);
    test::expectWideCentredColumn(exportView, "export settings");
    QTest::mouseClick(exportView.configureStage()->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportView.currentStage() == exportView.doneStage(); }, 10000));
    test::expectWideCentredColumn(exportView, "export report");

    SelectsHandoffViewModel::Services services;
    services.documentsFolder = [&dir] { return std::optional<fs::path>(dir.path()); };
    // A fresh engine will do, since only the settings stage of this sheet is measured and no run
    // starts.
    services.makeEngine = [] { return std::make_shared<FakeHandoffEngine>(); };
    auto handoffModel = std::make_shared<SelectsHandoffViewModel>(settings, services);
    SelectsHandoffView handoffView(handoffModel, rig.store, OutputSubMode::handoff, {}, &scaler);
    test::expectWideCentredColumn(handoffView, "handoff settings");
}

TEST(OutputSheetsOverFakeEngines, ExportSheetShowsTheEnginesProgressCancelAndResult) {
    test::TempDir dir;
    test::StoreRig rig;
    openTwoClips(rig, dir.path());
    TextScaler scaler;

    auto engine = std::make_shared<FakeExportEngine>();
    engine->report.index = 0;
    engine->report.total = 2;
    engine->report.currentFilename = "A001.mp4";
    engine->report.currentMode = "fast-copy";
    engine->report.phase = ExportProgress::Phase::inProgress;
    engine->report.rowProgress = 0.5;
    auto vm = std::make_shared<ExportViewModel>(ExportViewModel::EngineFactory([engine] { return engine; }));
    ExportView view(vm, rig.store, OutputSubMode::export_, {}, &scaler);
    view.resize(820, 900);
    view.show();

    QTest::mouseClick(view.configureStage()->startButton(), Qt::LeftButton);
    // The engine may start some turns of the event loop after the click, so the test waits for it
    // before looking at the stage.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isRunning(); }, 10000));
    EXPECT_EQ(view.currentStage(), view.runningStage());
    EXPECT_EQ(engine->jobs.size(), 2u);
    EXPECT_EQ(view.runningStage()->percentLabel()->text(), "25%");  // half of the first of two rows

    // The running stage's button: graceful, then hard, on the engine's own token.
    const bool noteBefore = view.runningStage()->cancelNote()->isVisible();
    QTest::mouseClick(view.runningStage()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(engine->cancelStage(), CancelStage::graceful);
    EXPECT_FALSE(noteBefore) << "the note shows only after a press";
    EXPECT_EQ(view.runningStage()->cancelButton()->text(), "Force Cancel");
    EXPECT_TRUE(view.runningStage()->cancelNote()->isVisible());
    EXPECT_EQ(view.runningStage()->cancelNote()->text(), "Stopping after the current file…");
    QTest::mouseClick(view.runningStage()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view.runningStage()->cancelNote()->isVisible()) << "Cancelling… says the rest";
    // The second press raises the stop from graceful to hard on the same run, which is still held
    // at the gate.
    EXPECT_EQ(engine->cancelStage(), CancelStage::hard);

    ExportRowOutcome done{"whole:c1", "c1", std::nullopt, "/out/A001.mp4", {}, {}, {}};
    ExportRowFailure cancelled{"sub:c2:c2-s0", "c2", "c2-s0", "/out/A002_sub1.mp4", "Cancelled", true, {}};
    // One row done and one cancelled: the single cancelled row is enough for the headline to say
    // so.
    engine->result = ExportBatchResult::make({done}, {cancelled}, std::nullopt, std::nullopt);
    engine->gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentStage() == view.doneStage(); }, 10000));
    EXPECT_EQ(view.doneStage()->headline(), "Export cancelled");
    // The run recorded its outcome in the project it started for.
    EXPECT_TRUE(rig.store.project()->videos.find("c1")->exportedAt.has_value());
}

TEST(OutputSheetsOverFakeEngines, HandoffSheetShowsTheEnginesProgressCancelAndResult) {
    test::TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    test::StoreRig rig;
    // No file path is set on the store here, unlike in the export test: the package goes under the
    // documents folder, not beside the project.
    rig.store.setProject(twoClips(dir.path()));
    TextScaler scaler;

    auto engine = std::make_shared<FakeHandoffEngine>();
    engine->report.index = 0;
    engine->report.total = 2;
    engine->report.currentFilename = "A001.mp4";
    engine->report.phase = HandoffProgress::Phase::copyingMedia;
    engine->report.rowProgress = 0.5;
    SelectsHandoffViewModel::Services services;
    // The folder must exist before the sheet is asked whether it can start.
    fs::create_directories(dir / "Documents");
    services.documentsFolder = [&dir] { return std::optional<fs::path>(dir / "Documents"); };
    services.makeEngine = [engine] { return engine; };
    auto vm = std::make_shared<SelectsHandoffViewModel>(settings, services);
    SelectsHandoffView view(vm, rig.store, OutputSubMode::handoff, {}, &scaler);
    view.resize(860, 1000);
    view.show();

    ASSERT_TRUE(vm->canStart());
    // Started through the view model instead of a button, so the sheet has to follow the model to
    // its running stage.
    vm->start(*rig.store.project(), rig.store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isRunning(); }, 10000));
    EXPECT_EQ(view.currentStage(), view.runningStage());
    ASSERT_TRUE(engine->plan);
    // The whole clip c1 and the subclip of c2 make the two rows.
    EXPECT_EQ(engine->plan->rowCount(), 2);
    EXPECT_FALSE(view.runningStage()->positionText().isEmpty());

    const bool noteBefore = view.runningStage()->cancelNote()->isVisible();
    QTest::mouseClick(view.runningStage()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(engine->cancelStage(), CancelStage::graceful);
    EXPECT_FALSE(noteBefore) << "the note shows only after a press";
    EXPECT_EQ(view.runningStage()->cancelButton()->text(), "Force Cancel");
    EXPECT_TRUE(view.runningStage()->cancelNote()->isVisible());
    EXPECT_EQ(view.runningStage()->cancelNote()->text(), "Stopping after the current file…");
    QTest::mouseClick(view.runningStage()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view.runningStage()->cancelNote()->isVisible()) << "Cancelling… says the rest";
    EXPECT_EQ(engine->cancelStage(), CancelStage::hard);
    // After the hard stop the view model's own task counts as cancelled as well, not just the
    // engine's run.
    EXPECT_TRUE(vm->runTaskCancelled());

    engine->result.packageFolder = dir / "Documents" / "Harbour - Selects";
    engine->result.succeeded = {{"c1", (dir / "Documents" / "Harbour - Selects" / "media" / "A001.mp4").string(), {}}};
    engine->result.failed = {{"c2-s0", "Subclip 0", "Cancelled", true}};
    // The count and the flag are set by hand to agree with the one cancelled row, because this
    // result is filled in field by field.
    engine->result.cancelledCount = 1;
    engine->result.cancelled = true;
    engine->gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentStage() == view.doneStage(); }, 10000));
    EXPECT_EQ(view.doneStage()->headline(), "Handoff cancelled");
}
