#pragma once
// The export sheet: holds the sheet's view model and shows the stage it is in (configure, running, done).
// Opening it with a project open resets the model for that project; closing it leaves a run going.
#include "model/OutputSubMode.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportConfigureStageView.h"
#include "output_ui/views/ExportDoneStageView.h"
#include "output_ui/views/ExportRunningStageView.h"
#include "output_ui/views/StagedSheet.h"

#include <memory>

namespace dorvik {

class TextScaler;

using ExportSheetFrames =
    StagedOutputSheet<ExportViewModel, ExportConfigureStageView, ExportRunningStageView, ExportDoneStageView>;

class ExportView : public ExportSheetFrames {
    Q_OBJECT
public:
    using Actions = OutputSheetActions;

    ExportView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode, Actions actions,
               TextScaler* scaler, QWidget* parent = nullptr);

protected:
    void cancelRun() override;
    void presentResult() override;
};

}  // namespace dorvik
