/*
 * Keeps a stack of three frames in step with the model's stage. The constructor creates only the
 * stack and the paced refresh; addFrames then supplies the model and frames that the other methods
 * use, so it must run before them. Model signals flow in to choose and fill a frame, while the
 * frames' signals flow out to the callbacks in `actions_` or to cancelRun and againRequested.
 */
#include "output_ui/views/StagedSheet.h"

#include "kit/views/PacedCall.h"
#include "output_ui/OutputSheetModel.h"
#include "output_ui/views/ConfigureStagePanel.h"
#include "output_ui/views/DoneStagePanel.h"
#include "output_ui/views/OutputSheetParts.h"
#include "output_ui/views/RunningStagePanel.h"
#include "store/ProjectStore.h"

#include <QStackedLayout>

namespace dorvik {

namespace {
constexpr int kProgressPaceMs = 50;
}

StagedSheet::StagedSheet(ProjectStore& store, OutputSheetActions actions, QWidget* parent)
    : QWidget(parent),
      store_(store),
      actions_(std::move(actions)),
      stages_(new QStackedLayout(this)),
      progressPace_(new PacedCall(kProgressPaceMs, [this] { showProgress(); }, this)) {}

QWidget* StagedSheet::currentStage() const { return stages_->currentWidget(); }

void StagedSheet::addFrames(OutputSheetModel* model, ConfigureStagePanel* configure, RunningStagePanel* running,
                            DoneStagePanel* done) {
    model_ = model;
    configureFrame_ = configure;
    runningFrame_ = running;
    doneFrame_ = done;
    stages_->addWidget(configureFrame_);
    stages_->addWidget(runningFrame_);
    stages_->addWidget(doneFrame_);

    // Each callback may be unset, and calling an empty std::function throws, so it is tested when
    // the signal arrives.
    auto dismiss = [this] {
        if (actions_.onDismiss) actions_.onDismiss();
    };
    connect(configureFrame_, &ConfigureStagePanel::cancelRequested, this, dismiss);
    connect(configureFrame_, &ConfigureStagePanel::outputModeAssigned, this, [this](OutputSubMode mode) {
        if (actions_.setOutputMode) actions_.setOutputMode(mode);
    });
    connect(runningFrame_, &RunningStagePanel::dismissRequested, this, dismiss);
    // The direct refresh shows the new cancel stage at once, without waiting for the next progress
    // report.
    connect(runningFrame_, &RunningStagePanel::cancelPressed, this, [this] {
        cancelRun();
        showProgress();
    });
    connect(doneFrame_, &DoneStagePanel::dismissRequested, this, dismiss);
    connect(doneFrame_, &DoneStagePanel::againRequested, this, [this] { againRequested(); });

    connect(&store_, &ProjectStore::projectChanged, this, &StagedSheet::followProject);
    connect(model_, &OutputSheetModel::stageChanged, this, &StagedSheet::showStage);
    // Progress signals go through the paced call, while stage and result changes are handled
    // directly.
    connect(model_, &OutputSheetModel::progressChanged, progressPace_, &PacedCall::request);
    connect(model_, &OutputSheetModel::resultChanged, this, &StagedSheet::showResult);
    // The model may already be running or done, so its present stage picks the first frame.
    // followProject comes next because only the done case updates the headers by itself; running
    // it twice there does no harm, as each header is connected once.
    showStage();
    followProject();
}

// Each case refreshes its frame before bringing it to the front, so old contents do not show
// first.
void StagedSheet::showStage() {
    switch (model_->stage()) {
    case JobStage::configure:
        configureFrame_->refreshIfShown();
        stages_->setCurrentWidget(configureFrame_);
        break;
    case JobStage::running:
        showProgress();
        stages_->setCurrentWidget(runningFrame_);
        break;
    case JobStage::done:
        showResult();
        stages_->setCurrentWidget(doneFrame_);
        break;
    }
}

// The order matters: presentResult may build a new header, which gets its project name and close
// connection only from a followProject call made afterwards.
void StagedSheet::showResult() {
    presentResult();
    followProject();
}

void StagedSheet::followProject() { output_sheet::followProjectCrumbs(this, store_); }

}  // namespace dorvik
