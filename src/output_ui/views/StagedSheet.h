#pragma once
// An output sheet in three frames on its view model's `JobStage`: configure, running, done. The sheet
// switches frames as the stage moves, feeds the running frame the progress (a report at once, then at most one
// every 50 ms: the latest, so a run of thousands of short files redraws the frame as often as the eye can
// follow, not once per file) and the done frame every result, names the open project in its headers and routes the frames' buttons: Cancel and Done
// dismiss the sheet, the running frame's cancel cancels the run, the done frame's "again" goes back to
// configure. Each output fills in its three frames and says how its run is cancelled and shown.
#include "model/OutputSubMode.h"
#include "output_ui/views/ConfigureStagePanel.h"
#include "store/ProjectStore.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QStackedLayout;

namespace dorvik {

class DoneStagePanel;
class PacedCall;
class OutputSheetModel;
class RunningStagePanel;

// What the window around an output sheet does for it.
struct OutputSheetActions {
    std::function<void(OutputSubMode)> setOutputMode;
    std::function<void()> onDismiss;
    ConfigureStagePanel::FolderChooser chooseFolder;
    // The file browser: show a file selected in its folder.
    std::function<void(const std::filesystem::path&)> reveal;
};

class StagedSheet : public QWidget {
    Q_OBJECT
public:
    QWidget* currentStage() const;

protected:
    StagedSheet(ProjectStore& store, OutputSheetActions actions, QWidget* parent);

    // Takes the three frames and follows `model` from now on; call once, from the output's constructor.
    void addFrames(OutputSheetModel* model, ConfigureStagePanel* configure, RunningStagePanel* running,
                   DoneStagePanel* done);
    void showStage();
    // The done frame shows the current result, then its new header names the project.
    void showResult();
    void followProject();

    // The output's own parts: the running frame's cancel, and what its two frames show.
    virtual void cancelRun() = 0;
    virtual void againRequested() = 0;
    virtual void showProgress() = 0;
    virtual void presentResult() = 0;

    ProjectStore& store_;
    OutputSheetActions actions_;

private:
    OutputSheetModel* model_ = nullptr;
    QStackedLayout* stages_;
    // The running frame shows the first report at once, then the latest every 50 ms.
    PacedCall* progressPace_;
    ConfigureStagePanel* configureFrame_ = nullptr;
    RunningStagePanel* runningFrame_ = nullptr;
    DoneStagePanel* doneFrame_ = nullptr;
};

// A staged sheet typed by its output: the view model `Model` (on OutputJobSheet) and the three frames, made
// alike from the model, the store and the scaler. Opening it with a project open prepares the model for that
// project. The output says how its run is cancelled and its result shown, then calls `showFrames`.
// `Done` shows files through its `revealRequested`.
template <class Model, class Configure, class Running, class Done>
class StagedOutputSheet : public StagedSheet {
public:
    Model& model() const { return *vm_; }
    Configure* configureStage() const { return configure_; }
    Running* runningStage() const { return running_; }
    Done* doneStage() const { return done_; }

protected:
    StagedOutputSheet(std::shared_ptr<Model> vm, ProjectStore& store, OutputSubMode outputMode,
                      OutputSheetActions actions, TextScaler* scaler, QWidget* parent)
        : StagedSheet(store, std::move(actions), parent), vm_(std::move(vm)) {
        if (const Project* project = store.project()) vm_->prepare(*project);
        configure_ = new Configure(vm_, store, outputMode, actions_.chooseFolder, scaler, this);
        running_ = new Running(scaler, this);
        done_ = new Done(scaler, this);
        QObject::connect(done_, &Done::revealRequested, this, [this](const std::filesystem::path& file) {
            if (actions_.reveal) actions_.reveal(file);
        });
    }

    void showFrames() { addFrames(vm_.get(), configure_, running_, done_); }
    void againRequested() override { vm_->resetToConfigure(); }
    void showProgress() override { running_->present(vm_->progress(), vm_->cancelStage()); }

    std::shared_ptr<Model> vm_;
    Configure* configure_;
    Running* running_;
    Done* done_;
};

}  // namespace dorvik
