/*
 * Turns a finished run's HandoffResult into the texts and rows of the done screen. The functions
 * keep no state and may be called in whatever order the screen needs. Each warning is empty when
 * it has nothing to report, so its presence also decides whether it is shown. Sidecars and LUTs
 * share one formatter for lines that arrive ready made, while dropped cache files are first
 * grouped by kind and reason. List titles and rows read the same vectors, so the number in a title
 * matches the rows below it.
 */
#include "output_ui/HandoffDoneTexts.h"

#include "model/ProjectCache.h"
#include "output_ui/DoneRow.h"

#include <QStringList>

#include <algorithm>

#include <string_view>
#include <utility>
#include <vector>

namespace dorvik::handoff_done {

// The order of the checks sets the priority: a run with a general error reads as failed even if it
// was cancelled too, and an unreachable package hides the number of failed entries.
QString headline(const HandoffResult* result) {
    if (!result) return QStringLiteral("Handoff complete");
    if (result->generalError) return QStringLiteral("Handoff failed");
    if (result->cancelled) return QStringLiteral("Handoff cancelled");
    // The flag counts only together with a folder, the same condition unreachablePackageWarning
    // uses, so headline and warning agree.
    if (result->packageFolder && result->packageFolderUnreachable)
        return QStringLiteral("Handoff finished, but the package is no longer reachable");
    const auto issues = static_cast<long long>(result->failed.size());
    // One entry gives "1 issue", three give "3 issues".
    if (issues >= 1) return QStringLiteral("Handoff finished with %1 issue%2").arg(issues).arg(issues == 1 ? "" : "s");
    return QStringLiteral("Handoff complete");
}

bool canRevealPackage(const HandoffResult& result) { return result.packageFolder && !result.packageFolderUnreachable; }

// The failed list can hold cancelled entries as well, so the cancelled count is passed beside its
// size.
export_done::SummaryCounts summaryCounts(const HandoffResult& result) {
    return export_done::summaryCounts(result.succeeded.size(), result.failed.size(), result.cancelledCount);
}

QString succeededTitle(const HandoffResult& result) {
    return QStringLiteral("Succeeded (%1)").arg(static_cast<long long>(result.succeeded.size()));
}

QString failedTitle(const HandoffResult& result) {
    return QStringLiteral("Failed / Cancelled (%1)").arg(static_cast<long long>(result.failed.size()));
}

namespace {

// The warning about files left out of the package: `one` or `many` (with the count for %1), then one line each.
std::optional<QString> leftOutWarning(const std::vector<std::string>& lines, const QString& one, const QString& many) {
    const auto count = static_cast<long long>(lines.size());
    if (count == 0) return std::nullopt;
    // `one` carries no placeholder and is used as it stands. The count goes in before the file
    // lines are appended, so a "%1" inside a file name stays literal.
    QString text = count == 1 ? one : many.arg(count);
    for (const std::string& line : lines) text += QLatin1Char('\n') + QString::fromStdString(line);
    return text;
}

}  // namespace

std::optional<QString> droppedSidecarsWarning(const HandoffResult& result) {
    return leftOutWarning(result.droppedSidecars, QStringLiteral("1 camera sidecar was left out of the package:"),
                          QStringLiteral("%1 camera sidecars were left out of the package:"));
}

namespace {

// What a cache file is, in the words of the warning.
QString kindOf(std::string_view file) {
    // The suffix matters only in the two thumbnail folders; elsewhere it doesn't change the
    // wording.
    const bool graded = file.ends_with(".color.jpg");
    // The added slash makes the whole folder name match, so a folder whose name merely begins the
    // same way is not taken for it.
    const auto in = [file](project_cache::Kind kind) {
        return file.starts_with(std::string(project_cache::folderOf(kind)) + "/");
    };
    if (in(project_cache::Kind::thumbnails))
        return graded ? QStringLiteral("graded thumbnail") : QStringLiteral("thumbnail");
    if (in(project_cache::Kind::subclipThumbnails))
        return graded ? QStringLiteral("graded subclip thumbnail") : QStringLiteral("subclip thumbnail");
    if (in(project_cache::Kind::transcripts)) return QStringLiteral("transcript");
    // Looked for anywhere in the path rather than at its start, and only after the folder checks,
    // which therefore win.
    if (file.find("/filmstrip/") != std::string_view::npos) return QStringLiteral("filmstrip frame");
    return QStringLiteral("cache file");
}

// "thumbnail, 15 filmstrip frames: Operation not permitted"
QString describe(const std::vector<UnplacedCacheFile>& files) {
    // A list searched linearly instead of a map, because a map would sort the kinds and lose this
    // order.
    std::vector<std::pair<QString, int>> kinds;  // in the order first met
    QStringList whys;
    for (const UnplacedCacheFile& f : files) {
        const QString kind = kindOf(f.file);
        auto at = std::find_if(kinds.begin(), kinds.end(), [&kind](const auto& k) { return k.first == kind; });
        if (at == kinds.end())
            kinds.emplace_back(kind, 1);
        else
            ++at->second;
        const QString why = QString::fromStdString(f.why);
        // A reason shared by many files is listed once.
        if (!whys.contains(why)) whys << why;
    }
    QStringList what;
    // Adding "s" works because the names kindOf returns all form their plural that way; a new kind
    // must too. Two transcripts and one thumbnail, all failing with "No space", give "2
    // transcripts, thumbnail: No space".
    for (const auto& [kind, count] : kinds)
        what << (count == 1 ? kind : QStringLiteral("%1 %2s").arg(count).arg(kind));
    return what.join(QStringLiteral(", ")) + QStringLiteral(": ") + whys.join(QStringLiteral("; "));
}

}  // namespace

std::optional<QString> droppedCacheFilesWarning(const HandoffResult& result) {
    long long count = 0;
    // Files are counted, not clips: clips with 2, 0 and 3 files give 5, and the clip with none
    // gets no line below.
    for (const DroppedCacheFiles& clip : result.droppedCacheFiles) count += static_cast<long long>(clip.files.size());
    if (count == 0) return std::nullopt;
    QString text = count == 1 ? QStringLiteral("1 cache file was left out of the package:")
                              : QStringLiteral("%1 cache files were left out of the package:").arg(count);
    for (const DroppedCacheFiles& clip : result.droppedCacheFiles)
        if (!clip.files.empty())
            text += QLatin1Char('\n') + QString::fromStdString(clip.videoFileName) + QStringLiteral(": ") +
                    describe(clip.files);
    return text;
}

std::optional<QString> droppedLutsWarning(const HandoffResult& result) {
    return leftOutWarning(result.droppedLuts, QStringLiteral("1 LUT was left out of the package:"),
                          QStringLiteral("%1 LUTs were left out of the package:"));
}

std::optional<QString> unreachablePackageWarning(const HandoffResult& result) {
    if (!result.packageFolderUnreachable || !result.packageFolder) return std::nullopt;
    return QStringLiteral("The package folder \u201C%1\u201D is no longer reachable where it was made: its drive was "
                          "removed, or it or a folder above it was moved.")
        .arg(QString::fromStdString(result.packageFolder->string()));
}

// Derived from the project file's path, not from packageFolder, and without touching the disk:
// "/out/A/A.qvdorvik" gives "/out/A".
std::optional<std::filesystem::path> packageRowFolder(const HandoffResult& result) {
    if (!result.projectFilePath) return std::nullopt;
    return std::filesystem::path(*result.projectFilePath).parent_path();
}

// The size is read before the row is added, so rows are numbered 0, 1, 2 in the result's order.
std::vector<DoneRow> succeededRows(const HandoffResult& result) {
    std::vector<DoneRow> rows;
    for (const HandoffRowOutcome& outcome : result.succeeded)
        rows.push_back(export_done::writtenRow(rows.size(), outcome.videoId, outcome.destinationPath, outcome.notes));
    return rows;
}

// Numbered from 0 like the succeeded rows, but each row also takes the clip's file name, the error
// and whether it was cancelled.
std::vector<DoneRow> failedRows(const HandoffResult& result) {
    std::vector<DoneRow> rows;
    for (const HandoffRowFailure& f : result.failed)
        rows.push_back(export_done::failureRow(rows.size(), f.videoId, QString::fromStdString(f.videoFileName), f.error,
                                               f.cancelled));
    return rows;
}

}  // namespace dorvik::handoff_done
