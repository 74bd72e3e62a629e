#pragma once
// What the hand-off running screen shows of the latest progress report. The cancel button's label is the
// export screen's (export_running::cancelLabel): both follow the same cancel token.
#include "handoff/HandoffProgress.h"

#include <QString>

#include <optional>

namespace dorvik::handoff_running {

inline const QString kPageTitle = QStringLiteral("Selects Handoff");
inline const QString kHeading = QStringLiteral("Generating handoff package…");

// "3 of 12: A001.MOV"; the row number never passes the total.
QString positionText(const HandoffProgress& progress);
// (index + row fraction) / total, 0 without rows; the row fraction is the byte share when the step counts
// bytes (at most 1), else the reported row progress.
double overallFraction(const HandoffProgress& progress);
// The overall fraction as a truncated percentage: "99%".
QString percentText(const HandoffProgress& progress);
QString phaseLabel(HandoffProgress::Phase phase);
// "1.5 MB / 3 MB", only when the step counts bytes.
std::optional<QString> bytesText(const HandoffProgress& progress);

}  // namespace dorvik::handoff_running
