#pragma once
// What the export done screen says about a finished batch: its headline, the summary chips, the section
// titles, the warnings and the marks on each row.
#include "export/ExportBatchResult.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {
struct DoneRow;
}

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
// The folder "Reveal Folder" opens: none once the run found the output folder gone (its drive unmounted, swapped).
std::optional<std::filesystem::path> revealableFolder(const ExportBatchResult* result,
                                                      const std::optional<std::filesystem::path>& folder);

// The badge after a succeeded row's name: a written HD copy wins over an HD error.
enum class HdBadge { none, written, skipped };
HdBadge hdBadge(const ExportRowOutcome& outcome);
QString hdBadgeText(HdBadge badge);

// The last path component, the name a row shows.
QString fileName(const std::string& path);

// A list row's key: its position in the result and its id (an id may come more than once).
std::string rowKey(std::size_t position, const std::string& id);
// The row of a written file (its name and what its files left out, no badge or Reveal) and of a failed or cancelled
// one, at `position`.
DoneRow writtenRow(std::size_t position, const std::string& id, const std::string& destinationPath,
                   const std::vector<std::string>& notes);
DoneRow failureRow(std::size_t position, const std::string& id, QString name, const std::string& error,
                   bool cancelled);
// The rows of the two lists, in the result's order: a succeeded row reveals its file (unless the output folder was
// no longer reachable when the run ended), a failed one has none. A
// succeeded row whose HD copy failed says why under its name.
std::vector<DoneRow> succeededRows(const ExportBatchResult& result);
std::vector<DoneRow> failedRows(const ExportBatchResult& result);

}  // namespace dorvik::export_done
