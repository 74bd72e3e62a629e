#pragma once
// What the export configure screen derives on every redraw: the count of selects, the manifest summary,
// the mode and output captions, the colour warning, the order of the preview and when the start button is
// enabled.
#include "export/ExportRowJob.h"
#include "model/ExportBatch.h"
#include "model/OutputMode.h"
#include "output_ui/OutputPreviewModel.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

struct Project;

namespace export_configure {

inline const QString kPageTitle = QStringLiteral("Output");
inline const QString kNoFolder = QStringLiteral("(none chosen)");
inline const QString kNothingToExport =
    QStringLiteral("Nothing to export. Mark clips with the S flag in Review (or set up subclips), then come back here.");
inline const QString kHandlesCaption = QStringLiteral(
    "Extra time before in-point and after out-point. Useful for room tone or NLE re-trim. Skipped for whole-clip rows.");

const std::vector<std::pair<ExportBatch::Mode, QString>>& modeChoices();
const std::vector<std::pair<OutputMode, QString>>& outputChoices();
// The handle lengths offered, in seconds.
const std::vector<std::pair<double, QString>>& handleChoices();

QString modeCaption(ExportBatch::Mode mode);
QString outputCaption(OutputMode mode);

// The caution (drawn in the warning yellow) that an original export leaves the selects' grades out; none in
// processed mode, whose caption says the grade is baked in, and none when no select is graded.
std::optional<QString> colorWarning(ExportBatch::Mode mode, bool selectsHaveColor);

// Clips selected for export plus subclips selected for export, whatever their clip's flag; 0 without a project.
std::size_t selectedItemCount(const Project* project);
// Whether a clip that is selected, or has a selected subclip, carries an enabled, non-neutral grade.
bool selectsHaveColorCorrection(const Project* project);
// "No selects", "4 rows", "1 row", "0 of 2 rows", "3 of 5 rows".
QString manifestSummary(std::size_t selected, std::size_t planned);

// The planned rows as the manifest preview lists them: by output file name, the way the file manager will
// list the folder afterwards (the run keeps its own order).
std::vector<ExportRowJob> previewOrder(std::vector<ExportRowJob> jobs);
// The preview's rows in that order: the kind's symbol, the name the file will take and the original's name.
std::vector<OutputPreviewRow> previewRows(const std::vector<ExportRowJob>& jobs);

QString outputFolderText(const std::optional<std::filesystem::path>& folder);
// Why the project's own default folder is not offered: `name` ("selects", "selects/HD") in the project's folder is a
// link to `leadsTo`.
QString linkedDefaultFolderNotice(const std::filesystem::path& name, const std::filesystem::path& leadsTo);
inline bool startEnabled(std::size_t planned, bool hasFolder) { return planned > 0 && hasFolder; }

}  // namespace export_configure
}  // namespace dorvik
