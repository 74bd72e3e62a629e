#pragma once
// What the export running screen shows of the latest progress report and of the cancel request's stage.
#include "platform/base/CancelToken.h"
#include "export/ExportProgress.h"

#include <QString>

namespace dorvik::export_running {

inline const QString kPageTitle = QStringLiteral("Export");
inline const QString kHeading = QStringLiteral("Exporting…");

// A fraction as a whole percentage, truncated and kept within 0…100: "99%" for 0.999.
QString percentText(double fraction);
// "3 of 12: A001.MOV".
QString positionText(const ExportProgress& progress);
// (index + rowProgress) / total, 0 without rows; always within 0…1 so the bar never overflows.
double overallFraction(const ExportProgress& progress);
// The fraction as a whole percentage, truncated: "42%".
QString overallPercentText(const ExportProgress& progress);
// "99% this row" for 0.999: truncated, never rounded.
QString rowPercentText(const ExportProgress& progress);
QString phaseLabel(const ExportProgress& progress);
// The cancel button's label for the token's stage: "Cancel", "Force Cancel", "Cancelling…".
QString cancelLabel(CancelStage stage);
// Under the button after the first press, which lets the file in flight finish: "Stopping after the current
// file…". Empty at the other stages.
QString cancelNote(CancelStage stage);

}  // namespace dorvik::export_running
