#pragma once
// How the export sheet's settings turn a project's selects into export rows: which items, in which order,
// under which names and paths. Pure functions, so the sheet's preview and its run plan the same rows.
#include "export/ExportNaming.h"
#include "export/ExportRowJob.h"
#include "export/NamingPreset.h"
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"
#include "model/OutputMode.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

struct Project;

namespace ExportJobPlanner {

// The settings of the export sheet that decide the rows.
struct Settings {
    std::optional<std::filesystem::path> outputFolder;
    ExportBatch::Mode mode = ExportBatch::Mode::fastCopy;
    OutputMode outputMode = OutputMode::primaryOnly;
    bool includeWholeVideoSelects = true;
    bool includeSubclipSelects = true;
    double subclipHandleSeconds = 0;
    ExportNamingOptions naming;
    // Leaves out the items exported as they now are (exported_state::isExportedAsIs).
    bool exportNewOnly = true;
};

// The names already in the output folder and in its "HD" folder (lower-cased, OutputFolderNames::of): no planned
// file takes one of them, so an export never replaces a file it finds there.
struct ExistingNames {
    ExportNaming::Names outputFolder;
    ExportNaming::Names hdFolder;
};

// The rows the settings give for the project, in export order (by clip id; a clip's whole-clip row before its
// subclips by creation index). Empty without an output folder. No two rows share a file name, an HD name or a
// camera-sidecar target, and none of these is among the existing names.
std::vector<ExportRowJob> planJobs(const Project& project, const Settings& settings,
                                   const ExistingNames& existing = {});

// A subclip's range widened by `handleSeconds` on both sides, kept at or after 0 and, when the clip's duration
// is known (> 0), at or before it.
std::pair<double, double> subclipRange(double inSeconds, double outSeconds, double handleSeconds,
                                       double clipDurationSeconds);

// The naming options a preset stands for; `custom` keeps `current`. `projectNameNumber` takes the project's
// display name trimmed of spaces and tabs as its base name, "Project" when nothing is left.
ExportNamingOptions presetOptions(NamingPreset preset, const ExportNamingOptions& current,
                                  const std::optional<std::string>& projectDisplayName);

// The text without spaces and tabs at either end (line breaks stay): how the sheets trim typed names.
std::string trimSpacesAndTabs(const std::string& text);

}  // namespace ExportJobPlanner
}  // namespace dorvik
