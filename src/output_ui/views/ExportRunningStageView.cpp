/*
 * Hands the shared running stage the export's title, its heading and a function that turns a
 * progress value into the lines on show.
 */
#include "output_ui/views/ExportRunningStageView.h"

#include "output_ui/ExportRunningTexts.h"

namespace dorvik {

namespace {

// The values must stand in the order of the fields of Lines.
RunningStagePanel::Lines exportLines(const ExportProgress& p) {
    using namespace export_running;
    return {positionText(p), overallFraction(p), overallPercentText(p), phaseLabel(p), rowPercentText(p)};
}

}  // namespace

ExportRunningStageView::ExportRunningStageView(TextScaler* scaler, QWidget* parent)
    : RunningStage(export_running::kPageTitle, export_running::kHeading, 17, &exportLines, scaler, parent) {}

}  // namespace dorvik
