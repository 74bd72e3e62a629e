#include "output_ui/ExportRunningTexts.h"

#include <algorithm>
#include <cmath>

namespace dorvik::export_running {

namespace {
// A fraction outside 0…1 or not a number shows as its nearest end; the engine reports neither.
double bounded(double fraction) { return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0; }
}  // namespace

QString percentText(double fraction) {
    return QString::number(static_cast<long long>(std::trunc(bounded(fraction) * 100))) + QStringLiteral("%");
}

QString positionText(const ExportProgress& progress) {
    // A row's done report already counts it, so the last one would otherwise read one past the total.
    return QStringLiteral("%1 of %2: %3")
        .arg(std::min(progress.index + 1, progress.total))
        .arg(progress.total)
        .arg(QString::fromStdString(progress.currentFilename));
}

double overallFraction(const ExportProgress& progress) {
    if (progress.total < 1) return 0;
    // A row never counts for more than one row, whatever its fraction says.
    return bounded((static_cast<double>(progress.index) + bounded(progress.rowProgress)) /
                   static_cast<double>(progress.total));
}

QString overallPercentText(const ExportProgress& progress) { return percentText(overallFraction(progress)); }

QString rowPercentText(const ExportProgress& progress) {
    return percentText(progress.rowProgress) + QStringLiteral(" this row");
}

QString phaseLabel(const ExportProgress& progress) {
    switch (progress.phase) {
    case ExportProgress::Phase::starting: return QStringLiteral("Starting…");
    case ExportProgress::Phase::inProgress:
        return progress.currentMode == "hd" ? QStringLiteral("Encoding HD…") : QStringLiteral("Copying / encoding…");
    case ExportProgress::Phase::hdEncoding: return QStringLiteral("Encoding HD…");
    case ExportProgress::Phase::done: return QStringLiteral("Row done");
    }
    return {};
}

QString cancelLabel(CancelStage stage) {
    switch (stage) {
    case CancelStage::none: return QStringLiteral("Cancel");
    case CancelStage::graceful: return QStringLiteral("Force Cancel");
    case CancelStage::hard: return QStringLiteral("Cancelling…");
    }
    return {};
}

QString cancelNote(CancelStage stage) {
    return stage == CancelStage::graceful ? QStringLiteral("Stopping after the current file…") : QString();
}

}  // namespace dorvik::export_running
