#pragma once
// What the hand-off done screen says about a finished run: its headline, the count badges, the package
// row and the list titles. Badge texts and a row's file name are the export screen's (export_done).
#include "handoff/HandoffResult.h"
#include "output_ui/ExportDoneTexts.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik::handoff_done {

// First match: no result → "Handoff complete"; general error → "Handoff failed"; cancelled → "Handoff
// cancelled"; a package no longer where it was made → "Handoff finished, but the package is no longer reachable";
// failed entries → "Handoff finished with n issue(s)"; else "Handoff complete".
QString headline(const HandoffResult* result);
// Whether the package can be revealed: it has a folder, still where it was made. Its Reveal buttons go otherwise.
bool canRevealPackage(const HandoffResult& result);
export_done::SummaryCounts summaryCounts(const HandoffResult& result);
QString succeededTitle(const HandoffResult& result);
QString failedTitle(const HandoffResult& result);
// The warning about camera sidecars left out of the package, one line each; none when every sidecar came along.
std::optional<QString> droppedSidecarsWarning(const HandoffResult& result);
// The warning about cache files that could not be placed in the package: their count, then one line per clip,
// "<clip>: <what, by kind>: <why>"; none when every cache file found came along.
std::optional<QString> droppedCacheFilesWarning(const HandoffResult& result);
// The warning about LUTs left out of the package, one line each; none when every LUT found came along.
std::optional<QString> droppedLutsWarning(const HandoffResult& result);
// The warning that the package folder is no longer where it was made, so that its path and Reveal may lead to
// nothing; none while it is there.
std::optional<QString> unreachablePackageWarning(const HandoffResult& result);
// The folder that holds the project file: the package row's path, shown only when there is a project file.
std::optional<std::filesystem::path> packageRowFolder(const HandoffResult& result);
// The rows of the two lists, in the result's order, by the clip's id; no row has a Reveal button.
std::vector<DoneRow> succeededRows(const HandoffResult& result);
std::vector<DoneRow> failedRows(const HandoffResult& result);

}  // namespace dorvik::handoff_done
