#pragma once
// The hand-off sheet's running stage: before the engine's first report only the heading, a spinner and
// Cancel; then the row under way, the run's progress, the step and its bytes. Going back leaves the run going.
#include "handoff/HandoffProgress.h"
#include "output_ui/views/RunningStagePanel.h"

namespace dorvik {

class HandoffRunningStageView : public RunningStage<HandoffProgress> {
    Q_OBJECT
public:
    explicit HandoffRunningStageView(TextScaler* scaler, QWidget* parent = nullptr);
};

}  // namespace dorvik
