#pragma once
// The output bar's batch: one reframe job per row of the sidebar's multi-selection, with the editor's framing
// read once for every row, each row's own output name (suffixed once when taken on disk, by an active job or by
// an earlier row), its own trim (a subclip's range, a whole clip's own trim) and audio, the clip's rotation and
// grade. Also the queue panel's rows.
#include "model/Project.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeViewModel.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik::reframe_batch {

// "clip.mov · label → 9:16" (or "subclip N", N its creation index as listed, for a subclip without a label).
std::string jobDisplayName(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect);

// What the editor holds when the batch button is pressed.
struct Settings {
    std::filesystem::path folder;
    bool ownFolder = false;  // the project's own (ReframeExportService::Input::ownFolder)
    OpenFolder held;         // what the jobs are written into (ReframeExportService::Input::folder)
    ReframeAspectPreset aspect = ReframeAspectPreset::vertical9x16;
    NormalizedRect crop;
    std::optional<NormalizedRect> panStart;
    std::optional<NormalizedRect> panEnd;
    bool includeAudio = true;
    // Each whole clip's own trim by clip id; a clip without one renders whole.
    std::map<std::string, ReframeTrim> clipTrims;
};
Settings settingsOf(const ReframeViewModel& vm, const std::filesystem::path& folder,
                    std::map<std::string, ReframeTrim> clipTrims);

using FileExists = std::function<bool(const std::filesystem::path&)>;

// The jobs, pending, in the selection's order; rows whose clip is gone are skipped, a gone subclip counts as its
// whole clip. `taken` holds the queue's taken outputs (its active jobs' and the names it holds).
std::vector<ReframeQueueService::Job> jobs(const Project& project, const std::set<ReframeSelectionItem>& selection,
                                           const Settings& settings, std::set<std::filesystem::path> taken,
                                           const FileExists& exists);

// The queue panel: the last five jobs, and whether any finished job (listed or not) can be cleared.
inline constexpr std::size_t kPanelRows = 5;
std::vector<const ReframeQueueService::Job*> panelJobs(const std::vector<ReframeQueueService::Job>& queued);
bool showsClearCompleted(const std::vector<ReframeQueueService::Job>& queued);
QString percentText(double progress);

}  // namespace dorvik::reframe_batch
