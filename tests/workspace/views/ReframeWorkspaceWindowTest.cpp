#include "workspace/views/ProjectWorkspaceWindow.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "platform/WorkerPool.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeWorkspaceModel.h"
#include "reframe_ui/views/CropCanvasView.h"
#include "reframe_ui/views/ReframeClipSidebar.h"
#include "reframe_ui/views/ReframeModeView.h"
#include "reframe_ui/views/ReframeQueuePanel.h"
#include "review_ui/views/PlayerView.h"
#include "review/PlayerEngine.h"
#include "store/ProjectStore.h"
#include "support/Fixtures.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QCoro/QCoroTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvik;
using workspace_test::WindowRig;
namespace fs = std::filesystem;

namespace {

// Two clips of generated media in an approved folder beside the project file, with the window's reframe
// services: the real renderer, grading through a colour service of its own.
struct ReframeRig {
    test::TempDir media;
    WorkerPool workers{2};
    LUTStore luts{media / "LUTs"};
    ColorRenderService colors{workers, luts};
    Settings settings{QString::fromStdString((media / "reframe.conf").string())};
    ReframePreferences preferences{settings};
    ReframeQueueService queue;
    std::unique_ptr<WindowRig> w;

    // The queue renders with `render` when given, else with the real renderer.
    explicit ReframeRig(ReframeQueueService::Renderer render = {})
        : queue(render ? std::move(render) : ReframeQueueService::standardRenderer(colors), preferences) {
        w = std::make_unique<WindowRig>(2, [this](ProjectWorkspaceWindow::Services& s) {
            s.reframeQueue = &queue;
            s.reframePreferences = &preferences;
        });
        Project p = *w->rig.store.project();
        const fs::path footage = w->dir / "footage";
        fs::create_directories(footage);
        for (std::size_t i = 0; i < 2; ++i) {
            VideoItem clip = p.videos[i];
            const fs::path file = footage / ("take" + std::to_string(i) + ".mp4");
            test::generateTestClip(file, 2.0, 320, 180);
            clip.sourcePath = file.string();
            clip.fileName = file.filename().string();
            clip.durationSeconds = 2;
            clip.audioCodec = "aac ";
            clip.rejected = false;
            clip.selectedForExport = true;
            clip.subclips.clear();
            p.videos.set(i, clip);
        }
        w->rig.store.setProject(p);
        w->rig.store.setFilePath(fs::path(p.filePath));
        w->rig.roots->approveRoot(footage, p.filePath);
        w->window->resize(1280, 800);
    }
    ~ReframeRig() {
        queue.cancelAll();
        (void)QTest::qWaitFor([this] { return !queue.isRunning(); }, 20000);
        w.reset();
    }

    ProjectWorkspaceWindow& window() { return *w->window; }
    ReframeModeView* reframe() { return window().reframeWorkspace(); }
    void chooseTab(DorvikMode mode) {
        window().modeBar()->tab(mode)->click();
        QApplication::processEvents();
    }
    // A key as the user types it into the focused workspace; its action lands just after the event.
    void press(Qt::Key key) {
        // Through the window, as the platform delivers it: the application's key monitor looks first.
        QTest::keyClick(window().windowHandle(), key);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    bool playerAt(double seconds) {
        PlayerEngine& engine = window().state().engine();
        return QTest::qWaitFor([&] { return std::abs(engine.currentTime().seconds() - seconds) < 0.02; }, 10000);
    }
};

// A render that reports progress every few milliseconds, as the real one does, until it is stopped hard; left
// alone it finishes after a while.
struct SteadyRender {
    int reports = 0;

    ReframeQueueService::Renderer renderer() {
        return [this](ReframeExportService::Input input, std::shared_ptr<CancelToken> token,
                      std::function<void(double)> progress) -> QCoro::Task<fs::path> {
            for (int step = 1; step <= 5000 && token->stage() != CancelStage::hard; ++step) {
                ++reports;
                progress(step / 5000.0);
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            }
            if (token->stage() == CancelStage::hard) throw ReframeExportService::ServiceError::cancelled();
            test::writeFile(input.destination, "video");
            co_return input.destination;
        };
    }
};

}  // namespace

TEST(ReframeWorkspaceWindow, TheTabSwitchesToReframeAndBackAndTheReframeKeysMarkTheTrim) {
    ReframeRig r;
    r.w->show();
    ReframeViewModel& vm = r.window().reframeViewModel();
    ASSERT_NE(r.window().modeBar()->tab(DorvikMode::reframe), nullptr);

    r.chooseTab(DorvikMode::reframe);
    ASSERT_NE(r.reframe(), nullptr);
    EXPECT_TRUE(r.reframe()->isVisible());
    EXPECT_FALSE(r.window().reviewWorkspace()->isVisible());
    EXPECT_EQ(r.window().state().reviewState().dorvikMode(), DorvikMode::reframe);
    EXPECT_FALSE(r.reframe()->showsEmptyState());
    EXPECT_EQ(vm.aspectPreset(), ReframeAspectPreset::vertical9x16);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.reframe()->model().displayedSize() == QSizeF(320, 180); }, 20000));
    EXPECT_TRUE(vm.outputDestinationFolder());
    EXPECT_NEAR(vm.crop().width, 0.316406, 1e-5);  // centred for 9:16 once measured

    // The reframe keys reach the view model through the window: I and O at the playhead, S and E the crop.
    PlayerEngine& engine = r.window().state().engine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.duration().seconds() > 1.5; }, 20000));
    engine.seek(0.6);
    ASSERT_TRUE(r.playerAt(0.6));
    r.press(Qt::Key_I);
    ASSERT_TRUE(vm.trimIn());
    EXPECT_NEAR(*vm.trimIn(), 0.6, 0.02);
    engine.seek(1.4);
    ASSERT_TRUE(r.playerAt(1.4));
    r.press(Qt::Key_O);
    ASSERT_TRUE(vm.trimOut());
    EXPECT_NEAR(*vm.trimOut(), 1.4, 0.02);
    r.press(Qt::Key_S);
    EXPECT_EQ(vm.panStart(), vm.crop());
    EXPECT_FALSE(vm.panEnd());
    r.press(Qt::Key_E);
    EXPECT_EQ(vm.panEnd(), vm.crop());

    // Back to review: the reframe screen goes, the settings stay, and I is review's in mark again.
    r.chooseTab(DorvikMode::review);
    EXPECT_EQ(r.reframe(), nullptr);
    EXPECT_TRUE(r.window().reviewWorkspace()->isVisible());
    engine.seek(0.2);
    ASSERT_TRUE(r.playerAt(0.2));
    r.press(Qt::Key_I);
    EXPECT_NEAR(*vm.trimIn(), 0.6, 0.02);

    // Again: a new screen over the same settings.
    r.chooseTab(DorvikMode::reframe);
    ASSERT_NE(r.reframe(), nullptr);
    EXPECT_NEAR(*vm.trimOut(), 1.4, 0.02);
    EXPECT_TRUE(vm.panStart());
}

TEST(ReframeWorkspaceWindow, ABatchOfTwoSelectsRendersTwoFilesAndRecordsTwoDerivatives) {
    ReframeRig r;
    r.w->show();
    r.chooseTab(DorvikMode::reframe);
    ReframeModeView* screen = r.reframe();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model().displayedSize().width() > 0; }, 20000));

    // Ctrl-click both clip rows of the sidebar.
    ReframeClipSidebar* sidebar = screen->sidebar();
    ASSERT_EQ(sidebar->rows().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        QTest::mouseClick(sidebar->list(), Qt::LeftButton, Qt::ControlModifier, sidebar->rowRect(i).center());
    EXPECT_EQ(r.window().reframeSession().selection().size(), 2u);
    ASSERT_TRUE(screen->batchButton()->isVisible());
    EXPECT_EQ(screen->batchButton()->text(), "Apply to 2 + Queue");
    EXPECT_FALSE(screen->enqueueButton()->isVisible());
    EXPECT_FALSE(screen->queuePanel()->isVisible());

    screen->batchButton()->click();
    EXPECT_TRUE(r.window().reframeSession().selection().empty());
    ASSERT_EQ(r.queue.jobs().size(), 2u);
    EXPECT_TRUE(screen->queuePanel()->isVisible());
    EXPECT_TRUE(screen->enqueueButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !r.queue.isRunning() && r.queue.jobs().size() == 2 && !r.queue.jobs()[0].isActive() &&
                   !r.queue.jobs()[1].isActive();
        },
        180000));
    const fs::path folder = r.w->dir / "reframes";
    std::set<fs::path> files;
    for (const auto& job : r.queue.jobs()) {
        EXPECT_EQ(job.status, ReframeQueueService::Job::Status::done) << job.errorMessage.value_or("");
        ASSERT_TRUE(job.resolvedOutputFile);
        EXPECT_EQ(job.resolvedOutputFile->parent_path(), folder);
        EXPECT_TRUE(fs::is_regular_file(*job.resolvedOutputFile));
        files.insert(*job.resolvedOutputFile);
    }
    EXPECT_EQ(files, (std::set<fs::path>{folder / "take0_reframe_9x16.mp4", folder / "take1_reframe_9x16.mp4"}));
    ASSERT_EQ(r.w->rig.store.project()->derivatives.size(), 2u);
    std::set<std::string> sources;
    for (const Derivative& d : r.w->rig.store.project()->derivatives) sources.insert(d.sourceVideoId);
    EXPECT_EQ(sources, (std::set<std::string>{"clip0", "clip1"}));
    EXPECT_TRUE(screen->queuePanel()->clearCompletedButton()->isVisible());
    r.w->shot("reframe-queue-panel");
    screen->queuePanel()->clearCompletedButton()->click();
    EXPECT_TRUE(r.queue.jobs().empty());
    EXPECT_FALSE(screen->queuePanel()->isVisible());
}

// The pointer stays where it pressed while progress reports arrive before the release: one click on the running
// row's Cancel stops the render.
TEST(ReframeWorkspaceWindow, CancelOnTheRunningRowStopsARenderThatReportsProgress) {
    SteadyRender render;
    ReframeRig r(render.renderer());
    r.w->show();
    r.chooseTab(DorvikMode::reframe);
    ReframeModeView* screen = r.reframe();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->enqueueButton()->isEnabled(); }, 20000));
    screen->enqueueButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.queue.isRunning() && render.reports > 5; }, 20000));

    QWindow* window = r.window().windowHandle();
    auto clickCancel = [&] {
        QPushButton* cancel = nullptr;
        for (QPushButton* b : screen->queuePanel()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == "Cancel") cancel = b;
        ASSERT_NE(cancel, nullptr);
        const QPoint at = cancel->mapTo(&r.window(), cancel->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        const int before = render.reports;
        ASSERT_TRUE(QTest::qWaitFor([&] { return render.reports >= before + 5; }, 5000));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    clickCancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.queue.isRunning(); }, 20000));
    ASSERT_EQ(r.queue.jobs().size(), 1u);
    EXPECT_EQ(r.queue.jobs()[0].status, ReframeQueueService::Job::Status::cancelled);
    EXPECT_LT(r.queue.jobs()[0].progress, 1.0);
}

// At the application's default size the player keeps its room while the queue fills: the queue's rows scroll
// within a bounded height instead of pushing the stage smaller with each job.
TEST(ReframeWorkspaceWindow, ThePreviewKeepsItsRoomAsJobsAreQueued) {
    SteadyRender render;
    ReframeRig r(render.renderer());
    r.window().resize(1100, 720);
    r.w->show();
    r.chooseTab(DorvikMode::reframe);
    ReframeModeView* screen = r.reframe();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model().displayedSize().width() > 0; }, 20000));
    const Project& project = *r.w->rig.store.project();
    int queued = 0;
    // The preview's size once layouts have settled: the same for several turns of the event loop.
    auto settled = [&] {
        QSize last;
        for (int same = 0, turns = 0; same < 5 && turns < 200; ++turns) {
            QTest::qWait(10);
            const QSize now = screen->playerView()->size();
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    };
    auto queue = [&](int count) {
        std::vector<ReframeQueueService::Job> jobs;
        for (int i = 0; i < count; ++i, ++queued) {
            ReframeQueueService::Job job;
            job.id = "job" + std::to_string(queued);
            job.sourceVideoId = project.videos[0].id;
            job.displayName = project.videos[0].fileName + " \u2192 9:16 #" + std::to_string(queued);
            job.input.source = project.videos[0].sourcePath;
            job.input.destination = r.w->dir / "reframes" / (job.id + ".mp4");
            jobs.push_back(std::move(job));
        }
        r.queue.append(std::move(jobs));
        return settled();
    };
    const QSize none = settled();
    r.w->shot("reframe-preview-no-jobs");
    const QSize four = queue(4);
    r.w->shot("reframe-preview-four-jobs");
    const QSize seven = queue(3);
    EXPECT_EQ(seven, four);
    // Two rows' height at most: with more jobs listed than that, the rows scroll.
    EXPECT_GE(four.height() * 3, none.height() * 2) << none.height() << " then " << four.height();
    EXPECT_EQ(four.width(), none.width());
    r.window().showMaximized();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    r.w->shot("reframe-preview-four-jobs-maximised");
}
