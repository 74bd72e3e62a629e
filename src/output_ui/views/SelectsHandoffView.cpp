#include "output_ui/views/SelectsHandoffView.h"

#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/HandoffDoneStageView.h"
#include "output_ui/views/HandoffRunningStageView.h"
#include "output_ui/views/OutputSheetParts.h"
#include "store/ProjectStore.h"

#include <QStackedLayout>

namespace dorvik {

SelectsHandoffView::SelectsHandoffView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                                       OutputSubMode outputMode, Actions actions, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), store_(store), actions_(std::move(actions)) {
    if (const Project* project = store.project()) vm_->prepare(*project);
    stages_ = new QStackedLayout(this);
    configure_ = new HandoffConfigureStageView(vm_, store, outputMode, actions_.chooseFolder, scaler, this);
    running_ = new HandoffRunningStageView(scaler, this);
    done_ = new HandoffDoneStageView(scaler, this);
    stages_->addWidget(configure_);
    stages_->addWidget(running_);
    stages_->addWidget(done_);

    auto dismiss = [this] {
        if (actions_.onDismiss) actions_.onDismiss();
    };
    connect(configure_, &HandoffConfigureStageView::cancelRequested, this, dismiss);
    connect(configure_, &HandoffConfigureStageView::outputModeAssigned, this, [this](OutputSubMode mode) {
        if (actions_.setOutputMode) actions_.setOutputMode(mode);
    });
    connect(running_, &HandoffRunningStageView::dismissRequested, this, dismiss);
    connect(running_, &HandoffRunningStageView::cancelPressed, this, [this] {
        vm_->cancel();
        showProgress();
    });
    connect(done_, &HandoffDoneStageView::dismissRequested, this, dismiss);
    connect(done_, &HandoffDoneStageView::againRequested, this, [this] { vm_->resetToConfigure(); });
    connect(done_, &HandoffDoneStageView::openFolderRequested, this, [this](const std::filesystem::path& folder) {
        if (actions_.openFolder) actions_.openFolder(folder);
    });
    connect(done_, &HandoffDoneStageView::revealRequested, this, [this](const std::filesystem::path& file) {
        if (actions_.reveal) actions_.reveal(file);
    });

    connect(&store, &ProjectStore::projectChanged, this, [this] { output_sheet::followProjectCrumbs(this, store_); });
    connect(vm_.get(), &SelectsHandoffViewModel::stageChanged, this, &SelectsHandoffView::showStage);
    connect(vm_.get(), &SelectsHandoffViewModel::progressChanged, this, &SelectsHandoffView::showProgress);
    connect(vm_.get(), &SelectsHandoffViewModel::resultChanged, this, &SelectsHandoffView::showResult);
    showStage();
    output_sheet::followProjectCrumbs(this, store_);
}

QWidget* SelectsHandoffView::currentStage() const { return stages_->currentWidget(); }

void SelectsHandoffView::showStage() {
    switch (vm_->stage()) {
    case SelectsHandoffViewModel::Stage::configure:
        configure_->refresh();
        stages_->setCurrentWidget(configure_);
        break;
    case SelectsHandoffViewModel::Stage::running:
        showProgress();
        stages_->setCurrentWidget(running_);
        break;
    case SelectsHandoffViewModel::Stage::done:
        showResult();
        stages_->setCurrentWidget(done_);
        break;
    }
}

void SelectsHandoffView::showProgress() { running_->present(vm_->progress(), vm_->cancelStage()); }

void SelectsHandoffView::showResult() {
    done_->present(vm_->result() ? &*vm_->result() : nullptr);
    output_sheet::followProjectCrumbs(this, store_);  // the done stage has a new header
}

}  // namespace dorvik
