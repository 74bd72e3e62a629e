/*
 * Turns a presenter into a callable that builds one page per call and wires the sheet on it to the
 * window. A review request switches the workspace, a dismissal calls the window's callback, and a
 * finished import makes the window look at its files again.
 */
#include "import_ui/views/ImportScreenFactory.h"

#include "import_ui/views/ImportSheetPresenter.h"
#include "import_ui/views/ImportView.h"
#include "workspace/WorkspaceScreens.h"

#include <QPointer>
#include <QStackedWidget>

namespace dorvik {

ProjectWorkspaceWindow::ScreenFactory importScreenFactory(ImportSheetPresenter& presenter, TextScaler* scaler) {
    return [&presenter, scaler](ProjectWorkspaceWindow& window, std::function<void()> dismiss) -> QWidget* {
        auto* page = new QStackedWidget;
        ImportView* sheet = presenter.present(*page, scaler);
        // Without an open project the presenter gives no sheet; the page goes back empty and
        // unconnected.
        if (!sheet) return page;
        // An import that ended may have written files the lists show: they look again. The run outlives the sheet.
        ImportViewModel* model = &sheet->model();
        // The window is the context, not the page, so the refresh still comes after the sheet has
        // gone. The raw pointer holds because the model is itself the sender.
        QObject::connect(model, &ImportViewModel::taskFinished, &window, [&window, model] {
            if (model->stage() == ImportViewModel::Stage::done) window.lookAgainAtFiles();
        });
        QObject::connect(sheet, &ImportView::dismissRequested, page, [dismiss] { dismiss(); });
        QObject::connect(sheet, &ImportView::reviewRequested, page, [screens = QPointer<WorkspaceScreens>(&window.screens())] {
            if (screens) screens->switchWorkspace(DorvikMode::review);
        });
        return page;
    };
}

}  // namespace dorvik
