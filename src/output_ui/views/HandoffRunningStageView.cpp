/*
 * Feeds hand-off progress to the shared running stage by turning each report into its display
 * lines.
 */
#include "output_ui/views/HandoffRunningStageView.h"

#include "output_ui/HandoffRunningTexts.h"

namespace dorvik {

namespace {

RunningStagePanel::Lines handoffLines(const HandoffProgress& p) {
    using namespace handoff_running;
    // Follows the field order of Lines; a missing bytes text becomes an empty string.
    return {positionText(p), overallFraction(p), percentText(p), phaseLabel(p.phase), bytesText(p).value_or(QString())};
}

}  // namespace

HandoffRunningStageView::HandoffRunningStageView(TextScaler* scaler, QWidget* parent)
    : RunningStage(handoff_running::kPageTitle, handoff_running::kHeading, 16, &handoffLines, scaler, parent) {}

}  // namespace dorvik
