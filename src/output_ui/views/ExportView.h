#pragma once
// The export sheet: holds the sheet's view model and shows the stage it is in (configure, running, done).
// Opening it with a project open resets the model for that project; closing it leaves a run going.
#include "model/OutputSubMode.h"
#include "output_ui/views/ExportConfigureStageView.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QStackedLayout;

namespace dorvik {

class ExportDoneStageView;
class ExportRunningStageView;
class ExportViewModel;
class ProjectStore;
class TextScaler;

class ExportView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(OutputSubMode)> setOutputMode;
        std::function<void()> onDismiss;
        ExportConfigureStageView::FolderChooser chooseFolder;
        std::function<void(const std::filesystem::path&)> reveal;
    };

    ExportView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode, Actions actions,
               TextScaler* scaler, QWidget* parent = nullptr);

    ExportViewModel& model() const { return *vm_; }
    ExportConfigureStageView* configureStage() const { return configure_; }
    ExportRunningStageView* runningStage() const { return running_; }
    ExportDoneStageView* doneStage() const { return done_; }
    QWidget* currentStage() const;

private:
    void followProject();
    void showStage();
    void showProgress();
    void showResult();

    std::shared_ptr<ExportViewModel> vm_;
    ProjectStore& store_;
    Actions actions_;
    QStackedLayout* stages_;
    ExportConfigureStageView* configure_;
    ExportRunningStageView* running_;
    ExportDoneStageView* done_;
};

}  // namespace dorvik
