#pragma once
// The selects hand-off sheet: holds the sheet's view model and shows the stage it is in (configure,
// running, done). Opening it with a project open prepares the model for that project; closing it leaves a
// run going to its end.
#include "model/OutputSubMode.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/HandoffConfigureStageView.h"
#include "output_ui/views/HandoffDoneStageView.h"
#include "output_ui/views/HandoffRunningStageView.h"
#include "output_ui/views/StagedSheet.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace dorvik {

class TextScaler;

using HandoffSheetFrames = StagedOutputSheet<SelectsHandoffViewModel, HandoffConfigureStageView,
                                             HandoffRunningStageView, HandoffDoneStageView>;

class SelectsHandoffView : public HandoffSheetFrames {
    Q_OBJECT
public:
    struct Actions : OutputSheetActions {
        // The file browser: open a folder.
        std::function<void(const std::filesystem::path&)> openFolder;
    };

    SelectsHandoffView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                       Actions actions, TextScaler* scaler, QWidget* parent = nullptr);

protected:
    void cancelRun() override;
    void presentResult() override;
};

}  // namespace dorvik
