#pragma once
// The selects hand-off sheet: holds the sheet's view model and shows the stage it is in (configure,
// running, done). Opening it with a project open prepares the model for that project; closing it leaves a
// run going to its end.
#include "model/OutputSubMode.h"
#include "output_ui/views/HandoffConfigureStageView.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QStackedLayout;

namespace dorvik {

class HandoffDoneStageView;
class HandoffRunningStageView;
class ProjectStore;
class SelectsHandoffViewModel;
class TextScaler;

class SelectsHandoffView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(OutputSubMode)> setOutputMode;
        std::function<void()> onDismiss;
        HandoffConfigureStageView::FolderChooser chooseFolder;
        // The file browser: open a folder; show a file selected in its folder.
        std::function<void(const std::filesystem::path&)> openFolder;
        std::function<void(const std::filesystem::path&)> reveal;
    };

    SelectsHandoffView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                       Actions actions, TextScaler* scaler, QWidget* parent = nullptr);

    SelectsHandoffViewModel& model() const { return *vm_; }
    HandoffConfigureStageView* configureStage() const { return configure_; }
    HandoffRunningStageView* runningStage() const { return running_; }
    HandoffDoneStageView* doneStage() const { return done_; }
    QWidget* currentStage() const;

private:
    void showStage();
    void showProgress();
    void showResult();

    std::shared_ptr<SelectsHandoffViewModel> vm_;
    ProjectStore& store_;
    Actions actions_;
    QStackedLayout* stages_;
    HandoffConfigureStageView* configure_;
    HandoffRunningStageView* running_;
    HandoffDoneStageView* done_;
};

}  // namespace dorvik
