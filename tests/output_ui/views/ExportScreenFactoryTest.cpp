// The workspace window's output screen: the export sheet in Export mode and the hand-off sheet in Hand-off
// mode, a fresh one each time it opens.
#include "output_ui/views/ExportScreenFactory.h"

#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/SelectsHandoffView.h"
#include "output_ui/views/SegmentedPicker.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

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
