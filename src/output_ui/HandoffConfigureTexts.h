#pragma once
// What the hand-off configure screen derives on every redraw from the view model and the plan: the choices
// and captions of its pickers, the package path preview, the contents summary, each included clip's line and
// when Generate is enabled.
#include "handoff/HandoffPlan.h"
#include "model/ExportBatch.h"
#include "output_ui/OutputPreviewModel.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::handoff_configure {

inline const QString kPageTitle = QStringLiteral("Output");
inline const QString kNameCaption = QStringLiteral("Used as both the package folder name and the .qvdorvik filename.");
inline const QString kNamePlaceholder = QStringLiteral("MyProject - Selects");
inline const QString kHandlesCaption =
    QStringLiteral("Extra time before in-point and after out-point of extracted subclips. Useful for room tone or NLE "
                   "re-trim. Skipped for whole-clip rows.");
inline const QString kBakeLabel = QStringLiteral("Bake color correction into output media");
inline const QString kNothingToHandOff = QStringLiteral(
    "Nothing to hand off. Mark clips with the S flag in Review (or set up subclips), then come back here.");

const std::vector<std::pair<ExportBatch::Mode, QString>>& modeChoices();
const std::vector<std::pair<HandoffOutputMode, QString>>& outputChoices();

QString modeCaption(ExportBatch::Mode mode);
QString outputCaption(HandoffOutputMode mode);
QString colorCaption(ExportBatch::Mode mode, bool bakeColorIntoOutput);
// Baking needs pixels to pass through the encoder, so only a transcode can offer it.
inline bool bakeEnabled(ExportBatch::Mode mode) { return mode == ExportBatch::Mode::accurateTranscode; }

// "The handoff package will be created at /out/Name - Selects/." ("<destination>/<name>/" without a folder).
QString packageCaption(const std::optional<std::filesystem::path>& destination, const std::string& projectName);

// "3 clips, 2 subclips → 5 outputs, ~1.2 GB"; "—" without a plan.
QString contentsSummary(const std::optional<HandoffPlan>& plan);

// An included clip's line: whether it goes whole (the film icon in the accent colour, else scissors) and its
// description ("clip", "clip + 1 subclip", "2 subclips").
bool showsWholeClipIcon(const HandoffClip& clip);
QString clipDescription(const HandoffClip& clip);
// The "Included clips" list: one row per clip of the plan (keyed by its id), none without a plan.
std::vector<OutputPreviewRow> clipRows(const std::optional<HandoffPlan>& plan);

// Generate needs the start preconditions and at least one clip in the plan.
bool generateEnabled(bool canStart, const std::optional<HandoffPlan>& plan);

}  // namespace dorvik::handoff_configure
