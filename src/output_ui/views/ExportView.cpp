#include "output_ui/views/ExportView.h"

#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"
#include "output_ui/views/OutputSheetParts.h"
#include "store/ProjectStore.h"

#include <QStackedLayout>

namespace dorvik {


ExportView::ExportView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                       Actions actions, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)), store_(store), actions_(std::move(actions)) {
    if (const Project* project = store.project()) vm_->prepare(*project);
    stages_ = new QStackedLayout(this);
    configure_ = new ExportConfigureStageView(vm_, store, outputMode, actions_.chooseFolder, scaler, this);
    running_ = new ExportRunningStageView(scaler, this);
    done_ = new ExportDoneStageView(scaler, this);
    stages_->addWidget(configure_);
    stages_->addWidget(running_);
    stages_->addWidget(done_);

    auto dismiss = [this] {
        if (actions_.onDismiss) actions_.onDismiss();
    };
    connect(configure_, &ExportConfigureStageView::cancelRequested, this, dismiss);
    connect(configure_, &ExportConfigureStageView::outputModeAssigned, this, [this](OutputSubMode mode) {
        if (actions_.setOutputMode) actions_.setOutputMode(mode);
    });
    connect(running_, &ExportRunningStageView::dismissRequested, this, dismiss);
    connect(running_, &ExportRunningStageView::cancelPressed, this, [this] {
        if (ExportRunner* engine = vm_->engine()) engine->cancel();
        showProgress();
    });
    connect(done_, &ExportDoneStageView::dismissRequested, this, dismiss);
    connect(done_, &ExportDoneStageView::againRequested, this, [this] { vm_->resetToConfigure(); });
    connect(done_, &ExportDoneStageView::revealRequested, this, [this](const std::filesystem::path& path) {
        if (actions_.reveal) actions_.reveal(path);
    });

    connect(&store, &ProjectStore::projectChanged, this, &ExportView::followProject);
    connect(vm_.get(), &ExportViewModel::stageChanged, this, &ExportView::showStage);
    connect(vm_.get(), &ExportViewModel::progressChanged, this, &ExportView::showProgress);
    for (auto signal : {&ExportViewModel::resultChanged, &ExportViewModel::backupErrorChanged,
                        &ExportViewModel::outputFolderChanged})
        connect(vm_.get(), signal, this, &ExportView::showResult);
    showStage();
    followProject();
}

QWidget* ExportView::currentStage() const { return stages_->currentWidget(); }

void ExportView::followProject() { output_sheet::followProjectCrumbs(this, store_); }

void ExportView::showStage() {
    switch (vm_->stage()) {
    case ExportViewModel::Stage::configure:
        configure_->refresh();
        stages_->setCurrentWidget(configure_);
        break;
    case ExportViewModel::Stage::running:
        showProgress();
        stages_->setCurrentWidget(running_);
        break;
    case ExportViewModel::Stage::done:
        showResult();
        stages_->setCurrentWidget(done_);
        break;
    }
}

void ExportView::showProgress() { running_->present(vm_->progress(), vm_->cancelStage()); }

void ExportView::showResult() {
    done_->present(vm_->result() ? &*vm_->result() : nullptr, vm_->backupError(), vm_->outputFolder());
    followProject();
}

}  // namespace dorvik
