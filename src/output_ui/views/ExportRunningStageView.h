#pragma once
// The export sheet's running stage: the row under way, the batch's and the row's progress, and the
// cancel button whose label follows the cancel request's stage.
#include "export/ExportProgress.h"
#include "output_ui/views/RunningStagePanel.h"

namespace dorvik {

class ExportRunningStageView : public RunningStage<ExportProgress> {
    Q_OBJECT
public:
    explicit ExportRunningStageView(TextScaler* scaler, QWidget* parent = nullptr);
};

}  // namespace dorvik
