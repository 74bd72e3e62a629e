#include "output_ui/views/HandoffRunningStageView.h"

#include "output_ui/HandoffRunningTexts.h"

namespace dorvik {

HandoffRunningStageView::HandoffRunningStageView(TextScaler* scaler, QWidget* parent)
    : RunningStagePanel(handoff_running::kPageTitle, handoff_running::kHeading, 16, scaler, parent) {}

void HandoffRunningStageView::present(const std::optional<HandoffProgress>& progress, CancelStage stage) {
    std::optional<Lines> lines;
    if (progress)
        lines = Lines{handoff_running::positionText(*progress), handoff_running::overallFraction(*progress),
                      handoff_running::percentText(*progress), handoff_running::phaseLabel(progress->phase),
                      handoff_running::bytesText(*progress).value_or(QString())};
    presentLines(lines, stage);
}

}  // namespace dorvik
