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
#include "support/Await.h"
#include "support/Fixtures.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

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
    ReframePreferences preferences{settings, media.path()};
    ReframeQueueService::Renderer render;
    std::unique_ptr<WindowRig> w;

    // The window's queue renders with `render` when given, else with the real renderer.
    explicit ReframeRig(ReframeQueueService::Renderer given = {})
        : render(given ? std::move(given) : ReframeQueueService::standardRenderer(colors)) {
        w = std::make_unique<WindowRig>(2, services());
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
        // Opened as the application opens a project: its folder, which receives "reframes", held from then on.
        test::await(w->rig.store.adoptNewProject(p, fs::path(p.filePath)));
        w->rig.roots->approveRoot(footage, p.filePath);
        w->window->resize(1280, 800);
    }
    ~ReframeRig() {
        if (w->window) {
            queue().cancelAll();
            (void)QTest::qWaitFor([this] { return !queue().isRunning(); }, 20000);
        }
        w.reset();
    }

    // What the application gives each project window it makes.
    std::function<void(ProjectWorkspaceWindow::Services&)> services() {
        return [this](ProjectWorkspaceWindow::Services& s) {
            s.reframeRender = render;
            s.reframePreferences = &preferences;
        };
    }
    ProjectWorkspaceWindow& window() { return *w->window; }
    ReframeQueueService& queue() { return *window().reframeQueue(); }
    // A job of the first clip named `id`, listed as `name`, writing into the project's "reframes" folder.
    ReframeQueueService::Job jobOf(const std::string& id, const std::string& name) {
        const VideoItem& clip = w->rig.store.project()->videos[0];
        ReframeQueueService::Job job;
        job.id = id;
        job.sourceVideoId = clip.id;
        job.displayName = name;
        job.input.source = clip.sourcePath;
        job.input.destination = w->dir / "reframes" / (id + ".mp4");
        return job;
    }
    // Shows the window on the reframe workspace.
    ReframeModeView* openReframe() {
        w->show();
        chooseTab(DorvikMode::reframe);
        return reframe();
    }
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
    ASSERT_EQ(r.queue().jobs().size(), 2u);
    EXPECT_TRUE(screen->queuePanel()->isVisible());
    EXPECT_TRUE(screen->enqueueButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !r.queue().isRunning() && r.queue().jobs().size() == 2 && !r.queue().jobs()[0].isActive() &&
                   !r.queue().jobs()[1].isActive();
        },
        180000));
    const fs::path folder = r.w->dir / "reframes";
    std::set<fs::path> files;
    for (const auto& job : r.queue().jobs()) {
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
    EXPECT_TRUE(r.queue().jobs().empty());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.queue().isRunning() && render.reports > 5; }, 20000));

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.queue().isRunning(); }, 20000));
    ASSERT_EQ(r.queue().jobs().size(), 1u);
    EXPECT_EQ(r.queue().jobs()[0].status, ReframeQueueService::Job::Status::cancelled);
    EXPECT_LT(r.queue().jobs()[0].progress, 1.0);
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
        for (int i = 0; i < count; ++i, ++queued)
            jobs.push_back(r.jobOf("job" + std::to_string(queued),
                                   project.videos[0].fileName + " \u2192 9:16 #" + std::to_string(queued)));
        r.queue().append(std::move(jobs));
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

namespace {

// A render that notes what it was asked for and writes a stand-in file at once.
struct RecordingRender {
    std::vector<ReframeExportService::Input> inputs;

    ReframeQueueService::Renderer renderer() {
        return [this](ReframeExportService::Input input, std::shared_ptr<CancelToken>,
                      std::function<void(double)>) -> QCoro::Task<fs::path> {
            inputs.push_back(input);
            test::writeFile(input.destination, "video");
            co_return input.destination;
        };
    }
};

// Clicks the sidebar's row of `item`, with `modifiers` held.
void clickRow(ReframeClipSidebar* sidebar, const ReframeSelectionItem& item, Qt::KeyboardModifiers modifiers = {}) {
    const auto& rows = sidebar->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item() != item) continue;
        QTest::mouseClick(sidebar->list(), Qt::LeftButton, modifiers, sidebar->rowRect(i).center());
        QApplication::processEvents();
        return;
    }
    ADD_FAILURE() << "no row for " << item.videoId << " " << item.subclipId.value_or("");
}

}  // namespace

// Each row is framed with its own range: a subclip's stays with that subclip, and a clip shows and renders its
// own trim, none unless one was set on it. Unlabelled subclips are named by the index they are listed with.
TEST(ReframeWorkspaceWindow, ASubclipsRangeStaysWithTheSubclipAndEachClipKeepsItsOwnTrim) {
    RecordingRender render;
    ReframeRig r(render.renderer());
    {
        Project p = *r.w->rig.store.project();
        VideoItem take0 = p.videos[0];
        for (int64_t i = 1; i <= 2; ++i) {
            Subclip s;
            s.id = "s" + std::to_string(i);
            s.sourceVideoId = take0.id;
            s.creationIndex = i;
            s.inSeconds = 0.5 * double(i - 1);
            s.outSeconds = 0.5 * double(i);
            take0.subclips.push_back(s);
        }
        p.videos.set(0, take0);
        r.w->rig.store.setProject(p);
    }
    ReframeModeView* screen = r.openReframe();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model().displayedSize().width() > 0; }, 20000));
    ReframeClipSidebar* sidebar = screen->sidebar();
    auto* trim = screen->findChild<QLabel*>(QStringLiteral("trimLabel"));
    auto* filename = screen->findChild<QLineEdit*>(QStringLiteral("reframeFilename"));
    ASSERT_TRUE(trim && filename);
    const ReframeSelectionItem take0{"clip0", std::nullopt}, sub1{"clip0", "s1"}, sub2{"clip0", "s2"},
        take1{"clip1", std::nullopt};
    // The single enqueue of what is shown, rendered; its input.
    auto generate = [&]() -> ReframeExportService::Input {
        const std::size_t before = render.inputs.size();
        screen->enqueueButton()->click();
        if (!QTest::qWaitFor([&] { return render.inputs.size() > before && !r.queue().isRunning(); }, 20000)) return {};
        return render.inputs.back();
    };

    clickRow(sidebar, sub2);
    EXPECT_TRUE(trim->isVisible());
    EXPECT_EQ(trim->text(), QStringLiteral("Trim 0:00.00 \u2013 0:00.50"));
    EXPECT_EQ(filename->text(), QStringLiteral("take0_sub2_reframe_9x16"));
    clickRow(sidebar, take1);
    EXPECT_FALSE(trim->isVisible()) << trim->text().toStdString();
    ReframeExportService::Input input = generate();
    EXPECT_EQ(input.source.filename(), "take1.mp4");
    EXPECT_FALSE(input.trimInSeconds);
    EXPECT_FALSE(input.trimOutSeconds);

    clickRow(sidebar, sub1);
    EXPECT_EQ(filename->text(), QStringLiteral("take0_sub1_reframe_9x16"));
    clickRow(sidebar, take0);
    EXPECT_FALSE(trim->isVisible()) << trim->text().toStdString();
    input = generate();
    EXPECT_EQ(input.source.filename(), "take0.mp4");
    EXPECT_FALSE(input.trimInSeconds);
    EXPECT_FALSE(input.trimOutSeconds);

    // A trim set on a clip is that clip's: it comes back with the clip and follows no other row.
    clickRow(sidebar, take1);
    PlayerEngine& engine = r.window().state().engine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.duration().seconds() > 1.5; }, 20000));
    engine.seek(1.0);
    ASSERT_TRUE(r.playerAt(1.0));
    r.press(Qt::Key_O);
    EXPECT_EQ(trim->text(), QStringLiteral("Trim 0:00.00 \u2013 0:01.00"));
    clickRow(sidebar, sub2);
    clickRow(sidebar, take0);
    EXPECT_FALSE(trim->isVisible()) << trim->text().toStdString();
    clickRow(sidebar, take1);
    EXPECT_TRUE(trim->isVisible());
    EXPECT_EQ(trim->text(), QStringLiteral("Trim 0:00.00 \u2013 0:01.00"));

    // A batch gives every row its own range, while a subclip is open as well; the queue row names the subclip
    // as the list does.
    clickRow(sidebar, sub2);
    for (const ReframeSelectionItem& item : {sub1, take0, take1}) clickRow(sidebar, item, Qt::ControlModifier);
    render.inputs.clear();
    screen->batchButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return render.inputs.size() == 3 && !r.queue().isRunning(); }, 20000));
    std::map<std::string, std::pair<std::optional<double>, std::optional<double>>> trims;
    for (const ReframeExportService::Input& in : render.inputs)
        trims[in.destination.filename().string()] = {in.trimInSeconds, in.trimOutSeconds};
    using Trim = std::pair<std::optional<double>, std::optional<double>>;
    EXPECT_EQ(trims["take0_sub1_reframe_9x16.mp4"], (Trim{0.0, 0.5}));
    EXPECT_EQ(trims.size(), 3u);
    for (const auto& [file, range] : trims) {
        if (file.starts_with("take0_reframe_9x16")) {
            EXPECT_EQ(range, (Trim{})) << file;
        } else if (file.starts_with("take1_reframe_9x16")) {
            EXPECT_EQ(range, (Trim{std::nullopt, 1.0})) << file;
        }
    }
    std::vector<std::string> names;
    for (const auto& job : r.queue().jobs()) names.push_back(job.displayName);
    EXPECT_NE(std::find(names.begin(), names.end(), "take0.mp4 \u00b7 subclip 1 \u2192 9:16"), names.end());
    r.w->shot("reframe-subclip-then-clip");
}

// The queue belongs to the open project: the next project's window lists none of the jobs of the one closed.
TEST(ReframeWorkspaceWindow, TheNextProjectStartsWithAnEmptyQueue) {
    RecordingRender render;
    ReframeRig r(render.renderer());
    ASSERT_NE(r.openReframe(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.reframe()->enqueueButton()->isEnabled(); }, 20000));
    r.reframe()->enqueueButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return r.queue().jobs().size() == 1 && r.queue().jobs()[0].status == ReframeQueueService::Job::Status::done; },
        20000));
    ASSERT_TRUE(r.reframe()->queuePanel()->isVisible());

    // Closed; another project opens in a window of its own, made as the application makes it.
    test::await(r.w->rig.store.close());
    r.w->window.reset();
    Project next = workspace_test::generatedShoot(r.w->dir / "next", 2);
    next.id = "next";
    r.w->rig.store.setProject(next);
    r.w->window = r.w->makeWindow(r.services());
    r.w->show();
    r.chooseTab(DorvikMode::reframe);
    ASSERT_NE(r.reframe(), nullptr);
    EXPECT_TRUE(r.queue().jobs().empty());
    EXPECT_FALSE(r.reframe()->queuePanel()->isVisible());
}

// With finished rows filling the panel's height, the render that starts below them is scrolled into view.
TEST(ReframeWorkspaceWindow, TheRunningRowStaysInView) {
    SteadyRender render;
    ReframeRig r(render.renderer());
    ReframeModeView* screen = r.openReframe();
    ASSERT_NE(screen, nullptr);
    auto settle = [] {
        for (int i = 0; i < 20; ++i) QTest::qWait(5);
    };
    for (int round = 0; round < 3; ++round) {
        const std::string id = "job" + std::to_string(round);
        r.queue().append({r.jobOf(id, "take0.mp4 \u2192 9:16 " + id)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.queue().isRunning(); }, 20000));
        settle();
        QScrollArea* area = screen->queuePanel()->rowsArea();
        QPushButton* cancel = nullptr;
        for (QPushButton* b : screen->queuePanel()->findChildren<QPushButton*>())
            if (b->text() == "Cancel") cancel = b;
        ASSERT_NE(cancel, nullptr) << id;
        const QRect shown(cancel->mapTo(area->viewport(), QPoint(0, 0)), cancel->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << id << " at " << shown.y();
        r.queue().cancel(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !r.queue().isRunning(); }, 20000));
    }
}
