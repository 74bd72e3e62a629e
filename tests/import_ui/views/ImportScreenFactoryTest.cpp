// The workspace window's import screen: the import sheet over the open project.
#include "import_ui/views/ImportScreenFactory.h"

#include "app/ScriptedPanels.h"
#include "import_ui/views/ImportSheetPresenter.h"
#include "import_ui/views/ImportView.h"
#include "platform/Background.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/WorkspaceFixture.h"

#include <gtest/gtest.h>
#include <QApplication>

using namespace dorvik;

// An import that ends may have written or removed files the list shows: its "HD" badge follows them then, not
// before.
TEST(ImportScreenFactory, TheHdBadgeFollowsItsFileWhenAnImportEnds) {
    namespace fs = std::filesystem;
    test::ScriptedPanels panels;
    std::optional<ImportSheetPresenter> presenter;
    workspace_test::WindowRig w(4, [&](ProjectWorkspaceWindow::Services& services) {
        presenter.emplace(services.store, panels, ImportViewModel::Services{}, std::weak_ptr<TranscriptionQueue>());
        services.importScreen = importScreenFactory(*presenter, services.scaler);
    });
    const Project project = *w.rig.store.project();
    const std::string kept = project.videos[2].fileName;
    w.show();
    workspace_test::settleWork();
    ASSERT_EQ(workspace_test::showsHdBadge(w, kept), true);

    w.window->state().flags().isImporting.set(true);
    ASSERT_TRUE(presenter->sheet());
    ImportViewModel& model = presenter->sheet()->model();
    fs::remove(*project.videos[2].hdPath);
    emit model.taskFinished();  // a scan's end: nothing written
    workspace_test::settleWork();
    EXPECT_EQ(workspace_test::showsHdBadge(w, kept), true);
    model.setStage(ImportViewModel::Stage::done);
    emit model.taskFinished();
    w.window->state().flags().isImporting.set(false);
    workspace_test::settleWork();
    EXPECT_EQ(workspace_test::showsHdBadge(w, kept), false);
}
