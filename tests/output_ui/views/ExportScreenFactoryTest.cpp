// The workspace window's output screen: the export sheet in Export mode and the hand-off sheet in Hand-off
// mode, a fresh one each time it opens.
#include "output_ui/views/ExportScreenFactory.h"

#include "color/engine/ColorRenderService.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/SegmentedPicker.h"
#include "output_ui/views/SelectsHandoffView.h"
#include "platform/Background.h"
#include "platform/WorkerPool.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace dorvik;

TEST(ExportScreenFactory, TheWindowShowsAFreshSheetForEachMode) {
    WorkerPool pool(1);
    ColorRenderService colors(pool, [](const std::string&) { return std::optional<std::filesystem::path>(); });
    test::TempDir prefs;
    Settings settings(QString::fromStdString((prefs / "prefs.conf").string()));
    std::unique_ptr<workspace_test::WindowRig> w;
    w = std::make_unique<workspace_test::WindowRig>(3, [&](ProjectWorkspaceWindow::Services& services) {
        services.outputScreen =
            exportScreenFactory(services.store, ExportEngine::standardServices(colors), settings, services.scaler);
    });
    w->show();
    QTest::mouseClick(w->window->modeBar()->exportButton(), Qt::LeftButton);
    QPointer<ExportView> sheet = qobject_cast<ExportView*>(w->window->replacingScreen());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->model().stage(), ExportViewModel::Stage::configure);
    w->shot("window-export-sheet");

    // The toggle swaps in the hand-off sheet, prepared for the open project, and back to a new export sheet.
    QTest::mouseClick(sheet->configureStage()->toggle()->segments()->segment(1), Qt::LeftButton);
    EXPECT_EQ(w->window->state().flags().outputSubMode(), OutputSubMode::handoff);
    QPointer<SelectsHandoffView> handoff = qobject_cast<SelectsHandoffView*>(w->window->replacingScreen());
    ASSERT_TRUE(handoff);
    EXPECT_EQ(handoff->model().projectName(), "Harbour Shoot - Selects");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet) << "the export sheet went with its model";
    w->shot("window-handoff-sheet");
    QTest::mouseClick(handoff->configureStage()->toggle()->segments()->segment(0), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(handoff);
    sheet = qobject_cast<ExportView*>(w->window->replacingScreen());
    ASSERT_TRUE(sheet);

    // Cancel closes the sheet and gives the workspace back.
    QTest::keyClick(sheet->configureStage(), Qt::Key_Escape);
    EXPECT_FALSE(w->window->state().flags().isExporting());
    EXPECT_TRUE(w->window->contentShown());
}

// The list's "HD" badge follows its file once an export or a hand-off ends, or the window is activated again: a copy
// deleted loses it, a copy written at a path once seen missing gains it. Painting asks no drive, so nothing changes
// before then.
TEST(ExportScreenFactory, TheHdBadgeFollowsItsFileWhenARunEndsOrTheWindowIsActivated) {
    namespace fs = std::filesystem;
    WorkerPool pool(1);
    ColorRenderService colors(pool, [](const std::string&) { return std::optional<fs::path>(); });
    test::TempDir prefs;
    Settings settings(QString::fromStdString((prefs / "prefs.conf").string()));
    enum class Ending { exportDone, handoffDone, activated };
    for (const Ending ending : {Ending::exportDone, Ending::handoffDone, Ending::activated}) {
        SCOPED_TRACE(int(ending));
        workspace_test::WindowRig w(4, [&](ProjectWorkspaceWindow::Services& services) {
            services.outputScreen =
                exportScreenFactory(services.store, ExportEngine::standardServices(colors), settings, services.scaler);
        });
        // clip2 has its HD copy; clip3's is to be written where none was.
        Project project = *w.rig.store.project();
        const fs::path later = w.dir / "hd" / "A001_C013_HD.mov";
        project.videos.edit(3, [&](VideoItem& c) { c.hdPath = later.string(); });
        w.rig.store.setProject(project);
        const std::string kept = project.videos[2].fileName;
        const std::string written = project.videos[3].fileName;
        w.show();
        workspace_test::settleWork();
        ASSERT_EQ(workspace_test::showsHdBadge(w, kept), true);
        ASSERT_EQ(workspace_test::showsHdBadge(w, written), false);

        if (ending != Ending::activated) {
            if (ending == Ending::handoffDone) w.window->state().flags().outputSubMode.set(OutputSubMode::handoff);
            w.window->state().flags().isExporting.set(true);
        }
        fs::remove(*project.videos[2].hdPath);
        test::writeFile(later, "hd");
        workspace_test::settleWork();
        EXPECT_EQ(workspace_test::showsHdBadge(w, kept), true) << "not looked at again yet";
        switch (ending) {
            case Ending::exportDone: {
                auto* sheet = qobject_cast<ExportView*>(w.window->replacingScreen());
                ASSERT_TRUE(sheet);
                sheet->model().setStage(JobStage::done);
                break;
            }
            case Ending::handoffDone: {
                auto* sheet = qobject_cast<SelectsHandoffView*>(w.window->replacingScreen());
                ASSERT_TRUE(sheet);
                sheet->model().setStage(JobStage::done);
                break;
            }
            case Ending::activated: {
                QEvent activation(QEvent::ActivationChange);
                w.window->activateWindow();
                QApplication::setActiveWindow(w.window.get());
                QApplication::sendEvent(w.window.get(), &activation);
                break;
            }
        }
        if (ending != Ending::activated) w.window->state().flags().isExporting.set(false);
        workspace_test::settleWork();
        EXPECT_EQ(workspace_test::showsHdBadge(w, kept), false);
        EXPECT_EQ(workspace_test::showsHdBadge(w, written), true);
    }
}
