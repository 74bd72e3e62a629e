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
#include "review/PlayerEngine.h"
#include "store/ProjectStore.h"
#include "support/Fixtures.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QPushButton>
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
    ReframeQueueService queue{ReframeQueueService::standardRenderer(colors), preferences};
    std::unique_ptr<WindowRig> w;

    ReframeRig() {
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
