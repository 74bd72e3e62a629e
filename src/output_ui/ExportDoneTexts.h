#pragma once
// What the export done screen says about a finished batch: its headline, the summary chips, the section
// titles, the warnings and the marks on each row.
#include "export/ExportBatchResult.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace dorvik::export_done {

// "Export cancelled" wins over failures; then "Export finished with n issue(s)"; else "Export complete".
QString headline(const ExportBatchResult* result);

struct SummaryCounts {
    int64_t succeeded = 0;
    int64_t failed = 0;  // failed entries that were not cancelled
    int64_t cancelled = 0;
    bool showsFailed() const { return failed >= 1; }
    bool showsCancelled() const { return cancelled >= 1; }
};
SummaryCounts summaryCounts(const ExportBatchResult& result);
// From the lengths of a result's lists: `failed` counts cancelled entries too.
SummaryCounts summaryCounts(std::size_t succeeded, std::size_t failed, int64_t cancelledCount);

inline const QString kSucceededChip = QStringLiteral("Succeeded");
inline const QString kFailedChip = QStringLiteral("Failed");
inline const QString kCancelledChip = QStringLiteral("Cancelled");
// "Succeeded: 12".
QString chipText(const QString& label, int64_t count);

QString succeededTitle(const ExportBatchResult& result);
QString failedTitle(const ExportBatchResult& result);
QString backupWarning(const QString& error);
QString manifestWarning(const QString& error);

// The badge after a succeeded row's name: a written HD copy wins over an HD error.
enum class HdBadge { none, written, skipped };
HdBadge hdBadge(const ExportRowOutcome& outcome);
QString hdBadgeText(HdBadge badge);

// The last path component, the name a row shows.
QString fileName(const std::string& path);

}  // namespace dorvik::export_done
