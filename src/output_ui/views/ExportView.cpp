/*
 * Ties the export view model to the staged sheet: a new backup error or output folder redraws the
 * done frame, and a cancel goes to the view model's engine.
 */
#include "output_ui/views/ExportView.h"

#include "output_ui/ExportDoneTexts.h"

namespace dorvik {

ExportView::ExportView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                       Actions actions, TextScaler* scaler, QWidget* parent)
    : ExportSheetFrames(std::move(vm), store, outputMode, std::move(actions), scaler, parent) {
    showFrames();
    // The done frame names the output folder and the backup's failure too.
    for (auto change : {&ExportViewModel::backupErrorChanged, &ExportViewModel::outputFolderChanged})
        connect(vm_.get(), change, this, &ExportView::showResult);
}

void ExportView::cancelRun() {
    // Without an engine there is no run to stop, so the call does nothing.
    if (ExportRunner* engine = vm_->engine()) engine->cancel();
}

void ExportView::presentResult() {
    // Points into the view model's own optional; null means no result.
    const ExportBatchResult* result = vm_->result() ? &*vm_->result() : nullptr;
    done_->present(result, vm_->backupError(), export_done::revealableFolder(result, vm_->outputFolder()));
}

}  // namespace dorvik
