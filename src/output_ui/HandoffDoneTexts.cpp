#include "output_ui/HandoffDoneTexts.h"

#include "output_ui/DoneRow.h"

namespace dorvik::handoff_done {

QString headline(const HandoffResult* result) {
    if (!result) return QStringLiteral("Handoff complete");
    if (result->generalError) return QStringLiteral("Handoff failed");
    if (result->cancelled) return QStringLiteral("Handoff cancelled");
    const auto issues = static_cast<long long>(result->failed.size());
    if (issues >= 1) return QStringLiteral("Handoff finished with %1 issue%2").arg(issues).arg(issues == 1 ? "" : "s");
    return QStringLiteral("Handoff complete");
}

export_done::SummaryCounts summaryCounts(const HandoffResult& result) {
    return export_done::summaryCounts(result.succeeded.size(), result.failed.size(), result.cancelledCount);
}

QString succeededTitle(const HandoffResult& result) {
    return QStringLiteral("Succeeded (%1)").arg(static_cast<long long>(result.succeeded.size()));
}

QString failedTitle(const HandoffResult& result) {
    return QStringLiteral("Failed / Cancelled (%1)").arg(static_cast<long long>(result.failed.size()));
}

std::optional<QString> droppedSidecarsWarning(const HandoffResult& result) {
    const auto count = static_cast<long long>(result.droppedSidecars.size());
    if (count == 0) return std::nullopt;
    QString text = count == 1 ? QStringLiteral("1 camera sidecar was left out of the package:")
                              : QStringLiteral("%1 camera sidecars were left out of the package:").arg(count);
    for (const std::string& line : result.droppedSidecars) text += QLatin1Char('\n') + QString::fromStdString(line);
    return text;
}

std::optional<std::filesystem::path> packageRowFolder(const HandoffResult& result) {
    if (!result.projectFilePath) return std::nullopt;
    return std::filesystem::path(*result.projectFilePath).parent_path();
}

std::vector<DoneRow> succeededRows(const HandoffResult& result) {
    std::vector<DoneRow> rows;
    for (const HandoffRowOutcome& outcome : result.succeeded)
        rows.push_back(export_done::writtenRow(rows.size(), outcome.videoId, outcome.destinationPath));
    return rows;
}

std::vector<DoneRow> failedRows(const HandoffResult& result) {
    std::vector<DoneRow> rows;
    for (const HandoffRowFailure& f : result.failed)
        rows.push_back(export_done::failureRow(rows.size(), f.videoId, QString::fromStdString(f.videoFileName), f.error,
                                               f.cancelled));
    return rows;
}

}  // namespace dorvik::handoff_done
