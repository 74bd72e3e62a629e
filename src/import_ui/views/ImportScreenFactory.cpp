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
        if (!sheet) return page;
        QObject::connect(sheet, &ImportView::dismissRequested, page, [dismiss] { dismiss(); });
        QObject::connect(sheet, &ImportView::reviewRequested, page, [screens = QPointer<WorkspaceScreens>(&window.screens())] {
            if (screens) screens->switchWorkspace(DorvikMode::review);
        });
        return page;
    };
}

}  // namespace dorvik
