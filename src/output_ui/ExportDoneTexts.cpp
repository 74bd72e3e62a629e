/*
 * Turns an ExportBatchResult into the texts and rows shown for a finished run. The functions keep
 * no state and derive everything from their arguments. The two list builders, succeededRows and
 * failedRows, walk the result in order and go through writtenRow and failureRow, which also take
 * plain values so that a row can be built without a complete result. Counts treat the failed list
 * as holding the cancelled entries too, so the cancelled number is subtracted where the two are
 * shown apart.
 */
#include "output_ui/ExportDoneTexts.h"

#include "output_ui/DoneRow.h"

#include <QStringList>

#include <filesystem>

namespace dorvik::export_done {

std::optional<std::filesystem::path> revealableFolder(const ExportBatchResult* result,
                                                      const std::optional<std::filesystem::path>& folder) {
    // Without a result the folder passes through unchanged; just a result that reports the folder
    // unreachable hides it.
    if (result && result->outputFolderUnreachable) return std::nullopt;
    return folder;
}

QString headline(const ExportBatchResult* result) {
    if (!result) return QStringLiteral("Export complete");
    if (result->cancelled) return QStringLiteral("Export cancelled");
    // Reached when the run was not cancelled, so the length of the whole failed list is the issue
    // count: 1 gives "1 issue", 3 gives "3 issues".
    const auto issues = static_cast<long long>(result->failed.size());
    if (issues >= 1)
        return QStringLiteral("Export finished with %1 issue%2").arg(issues).arg(issues == 1 ? "" : "s");
    return QStringLiteral("Export complete");
}

SummaryCounts summaryCounts(const ExportBatchResult& result) {
    return summaryCounts(result.succeeded.size(), result.failed.size(), result.cancelledCount);
}

SummaryCounts summaryCounts(std::size_t succeeded, std::size_t failed, int64_t cancelledCount) {
    // Both sizes are made signed before the subtraction. With 5 entries in the failed list, 2 of
    // them cancelled, the counts are 3 failed and 2 cancelled.
    return {static_cast<int64_t>(succeeded), static_cast<int64_t>(failed) - cancelledCount, cancelledCount};
}

QString chipText(const QString& label, int64_t count) {
    return label + QStringLiteral(": ") + QString::number(static_cast<long long>(count));
}

QString succeededTitle(const ExportBatchResult& result) {
    return QStringLiteral("Succeeded (%1)").arg(static_cast<long long>(result.succeeded.size()));
}

QString failedTitle(const ExportBatchResult& result) {
    // Shows the full length of the list, cancelled entries included, so it can be higher than the
    // count summaryCounts gives as failed.
    return QStringLiteral("Failed / Cancelled (%1)").arg(static_cast<long long>(result.failed.size()));
}

QString backupWarning(const QString& error) { return QStringLiteral("Backup warning: ") + error; }
QString manifestWarning(const QString& error) { return QStringLiteral("Manifest: ") + error; }

HdBadge hdBadge(const ExportRowOutcome& outcome) {
    if (outcome.hdOutputPath) return HdBadge::written;
    if (outcome.hdError) return HdBadge::skipped;
    return HdBadge::none;
}

QString hdBadgeText(HdBadge badge) {
    switch (badge) {
    case HdBadge::none: return {};
    case HdBadge::written: return QStringLiteral("(+ HD)");
    case HdBadge::skipped: return QStringLiteral("(HD skipped)");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new badge is not handled.
    return {};
}

QString fileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// The position keeps keys distinct when an id repeats: "0:a" and "3:a" are two rows.
std::string rowKey(std::size_t position, const std::string& id) { return std::to_string(position) + ":" + id; }

DoneRow writtenRow(std::size_t position, const std::string& id, const std::string& destinationPath,
                   const std::vector<std::string>& notes) {
    DoneRow row;
    row.key = rowKey(position, id);
    row.rowId = id;
    row.name = fileName(destinationPath);
    QStringList sentences;
    for (const std::string& note : notes) sentences << QString::fromStdString(note);
    // Joining with a space makes one line of the notes; no notes give an empty string, which
    // succeededRows tests for.
    row.note = sentences.join(QLatin1Char(' '));
    return row;
}

DoneRow failureRow(std::size_t position, const std::string& id, QString name, const std::string& error,
                   bool cancelled) {
    DoneRow row;
    row.key = rowKey(position, id);
    row.rowId = id;
    row.mark = cancelled ? DoneRow::Mark::cancelled : DoneRow::Mark::failed;
    row.name = std::move(name);
    row.error = QString::fromStdString(error);
    return row;
}

std::vector<DoneRow> succeededRows(const ExportBatchResult& result) {
    std::vector<DoneRow> rows;
    for (const ExportRowOutcome& outcome : result.succeeded) {
        // The size is read before the row is added, so it is the new row's own index, starting at
        // 0. The reference stays valid because nothing else is added in this pass.
        DoneRow& row = rows.emplace_back(writtenRow(rows.size(), outcome.rowId, outcome.destinationPath, outcome.notes));
        row.badge = hdBadge(outcome);
        // Why the HD copy is missing comes first under the name, then what the file itself left out. The row's file
        // was written: the encoder's "Export failed" says nothing of it.
        if (row.badge == HdBadge::skipped) {
            // The dereference is covered by the badge: hdBadge returns skipped only when hdError
            // is set.
            QString why = QString::fromStdString(*outcome.hdError);
            // 15 is the length of the prefix with its trailing space, so the two must change
            // together. "Export failed: disk full" ends up as "The HD copy was not made: disk
            // full."
            if (why.startsWith(QStringLiteral("Export failed: "))) why.remove(0, 15);
            if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
            why = QStringLiteral("The HD copy was not made: ") + why;
            row.note = row.note.isEmpty() ? why : why + QLatin1Char(' ') + row.note;
        }
        // A folder no longer where the run wrote it: its path would show something else, or nothing.
        if (!result.outputFolderUnreachable) row.reveal = std::filesystem::path(outcome.destinationPath);
    }
    return rows;
}

std::vector<DoneRow> failedRows(const ExportBatchResult& result) {
    std::vector<DoneRow> rows;
    for (const ExportRowFailure& f : result.failed)
        rows.push_back(failureRow(rows.size(), f.rowId, fileName(f.destinationPath), f.error, f.cancelled));
    return rows;
}

}  // namespace dorvik::export_done
