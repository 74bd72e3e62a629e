#include "output_ui/views/ExportScreenFactory.h"

#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/FileBrowserReveal.h"
#include "workspace/ProjectLoadedView.h"

#include <QFileDialog>

namespace dorvik {

namespace {
std::optional<std::filesystem::path> chooseFolder(const std::optional<std::filesystem::path>& start) {
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, QString(), start ? QString::fromStdString(start->string()) : QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}
}  // namespace

ProjectWorkspaceWindow::ScreenFactory exportScreenFactory(ProjectStore& store, ExportEngine::Services engineServices,
                                                          TextScaler* scaler) {
    return [&store, engineServices, scaler](ProjectWorkspaceWindow& window, std::function<void()> dismiss) -> QWidget* {
        ProjectLoadedView& state = window.state();
        if (state.outputSubMode() != OutputSubMode::export_) return nullptr;
        ExportView::Actions actions;
        actions.setOutputMode = [&state](OutputSubMode mode) { state.setOutputSubMode(mode); };
        actions.onDismiss = std::move(dismiss);
        actions.chooseFolder = chooseFolder;
        actions.reveal = revealInFileBrowser;
        return new ExportView(std::make_shared<ExportViewModel>(engineServices), store, OutputSubMode::export_,
                              std::move(actions), scaler);
    };
}

}  // namespace dorvik
