#include "output_ui/views/ExportRunningStageView.h"

#include "output_ui/ExportRunningTexts.h"

namespace dorvik {

ExportRunningStageView::ExportRunningStageView(TextScaler* scaler, QWidget* parent)
    : RunningStagePanel(export_running::kPageTitle, export_running::kHeading, 17, scaler, parent) {}

void ExportRunningStageView::present(const std::optional<ExportProgress>& progress, CancelStage stage) {
    std::optional<Lines> lines;
    if (progress)
        lines = Lines{export_running::positionText(*progress), export_running::overallFraction(*progress),
                      export_running::overallPercentText(*progress), export_running::phaseLabel(*progress),
                      export_running::rowPercentText(*progress)};
    presentLines(lines, stage);
}

}  // namespace dorvik
