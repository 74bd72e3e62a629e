#pragma once
// The export sheet's running stage: the row under way, the batch's and the row's progress, and the
// cancel button whose label follows the cancel request's stage. The sheet feeds it the view model's
// latest report and stage on every progress publication; it keeps nothing derived.
#include "export/ExportProgress.h"
#include "output_ui/views/RunningStagePanel.h"

namespace dorvik {

class ExportRunningStageView : public RunningStagePanel {
    Q_OBJECT
public:
    explicit ExportRunningStageView(TextScaler* scaler, QWidget* parent = nullptr);

    void present(const std::optional<ExportProgress>& progress, CancelStage stage);
};

}  // namespace dorvik
