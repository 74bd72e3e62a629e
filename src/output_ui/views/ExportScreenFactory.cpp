/*
 * Makes the function that a workspace window calls for its output screen. Each call reads the sub
 * mode flag, then builds either the handoff view or the export view with a new model and the
 * actions it needs, such as switching the mode, dismissing and choosing a folder. The window also
 * follows that model, to look at its files again once a run is done.
 */
#include "output_ui/views/ExportScreenFactory.h"

#include "kit/views/FolderPanel.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/FileBrowserReveal.h"
#include "output_ui/views/SelectsHandoffView.h"
#include "workspace/ProjectLoadedView.h"

namespace dorvik {

namespace {
// A modal chooser of one folder, folder creation allowed, starting in `start` (the default place without).
ConfigureStagePanel::FolderChooser titledChooser(const QString& title) {
    // The title is copied into the chooser, which outlives this call.
    return [title](const std::optional<std::filesystem::path>& start) {
        return folder_panel::choose(nullptr, title, start);
    };
}
}  // namespace

// The store and the preferences are held by reference and the scaler by pointer, so they must
// outlive the returned function. The services are held as copies that stay in place, so the
// function can be called again.
ProjectWorkspaceWindow::ScreenFactory exportScreenFactory(ProjectStore& store, ExportEngine::Services engineServices,
                                                          Settings& preferences, TextScaler* scaler,
                                                          SelectsHandoffViewModel::Services handoffServices) {
    return [&store, engineServices, &preferences, scaler, handoffServices](
               ProjectWorkspaceWindow& window, std::function<void()> dismiss) -> QWidget* {
        ProjectLoadedView& state = window.state();
        // A run that ended has written files the lists may show (HD copies): they look again.
        const auto followRuns = [&window](const std::shared_ptr<OutputSheetModel>& model) {
            // With the window as context object, the connection ends when either the window or the
            // model goes. The handler is stored with the model's connection, so a shared pointer
            // in it would keep the model alive; hence the weak one.
            QObject::connect(model.get(), &OutputSheetModel::stageChanged, &window,
                             [&window, sheet = std::weak_ptr<OutputSheetModel>(model)] {
                                 const auto shown = sheet.lock();
                                 if (shown && shown->stage() == JobStage::done) window.lookAgainAtFiles();
                             });
        };
        auto setOutputMode = [&state](OutputSubMode mode) { state.flags().outputSubMode.set(mode); };
        // Read once per call: a later change of the flag matters here only when the function is
        // called again.
        if (state.flags().outputSubMode() == OutputSubMode::handoff) {
            SelectsHandoffView::Actions actions;
            actions.setOutputMode = setOutputMode;
            actions.onDismiss = std::move(dismiss);
            actions.chooseFolder = titledChooser(QStringLiteral("Choose Handoff Destination"));
            actions.openFolder = openInFileBrowser;
            actions.reveal = revealInFileBrowser;
            auto model = std::make_shared<SelectsHandoffViewModel>(preferences, handoffServices);
            // Has to come before the move below, which leaves model null.
            followRuns(model);
            return new SelectsHandoffView(std::move(model), store, OutputSubMode::handoff, std::move(actions), scaler);
        }
        ExportView::Actions actions;
        actions.setOutputMode = setOutputMode;
        actions.onDismiss = std::move(dismiss);
        actions.chooseFolder = titledChooser(QStringLiteral("Choose Export Folder"));
        actions.reveal = revealInFileBrowser;
        auto model = std::make_shared<ExportViewModel>(engineServices);
        followRuns(model);
        return new ExportView(std::move(model), store, OutputSubMode::export_, std::move(actions), scaler);
    };
}

}  // namespace dorvik
