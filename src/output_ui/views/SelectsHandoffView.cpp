#include "output_ui/views/SelectsHandoffView.h"

namespace dorvik {

SelectsHandoffView::SelectsHandoffView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                                       OutputSubMode outputMode, Actions actions, TextScaler* scaler, QWidget* parent)
    : HandoffSheetFrames(std::move(vm), store, outputMode, actions, scaler, parent) {
    connect(done_, &HandoffDoneStageView::openFolderRequested, this,
            [openFolder = std::move(actions.openFolder)](const std::filesystem::path& folder) {
                if (openFolder) openFolder(folder);
            });
    showFrames();
}

// The first request graceful, a second one hard (the view model also stops its task then).
void SelectsHandoffView::cancelRun() { vm_->cancel(); }

void SelectsHandoffView::presentResult() { done_->present(vm_->result() ? &*vm_->result() : nullptr); }

}  // namespace dorvik
