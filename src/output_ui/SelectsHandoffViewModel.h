#pragma once
// The state and logic of the selects hand-off sheet, shared by its three stages: the settings the configure
// stage edits and the plan they give, the run of the hand-off engine, its progress and result, and the
// remembered destination folders. GUI thread only. What it shares with the export sheet is
// OutputSheetModel's; setters notify only on a real change, except `result` (every assignment) and
// `namingPreset` (applies the preset on every assignment).
//
// A hand-off never edits the open project: no backup, no batch record, no exported marks.
//
// Made with std::make_shared: a run holds the model until the engine returns, so closing the sheet does
// not stop it; its result lands in the model that is no longer shown.
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffResult.h"
#include "handoff/HandoffRunner.h"
#include "handoff/HandoffServices.h"
#include "output_ui/OutputSheetModel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;
class SelectsHandoffEngine;
class Settings;
struct Project;

using HandoffSheetModel = OutputJobSheet<HandoffOutputMode, HandoffRunner, HandoffProgress, HandoffResult>;

class SelectsHandoffViewModel : public HandoffSheetModel, public std::enable_shared_from_this<SelectsHandoffViewModel> {
    Q_OBJECT

public:
    static inline const QString kRecentDestinationsKey = QStringLiteral("Quivane.SelectsHandoff.RecentDestinations");
    static constexpr std::size_t kMaxRecentDestinations = 5;

    struct Services {
        // What the engine of each run works with.
        HandoffServices engine;
        // The user's Documents folder, not created; none when it cannot be found. Empty: the platform's.
        std::function<std::optional<std::filesystem::path>()> documentsFolder;
        // Makes the engine of one run. Empty: a SelectsHandoffEngine over `engine`.
        std::function<std::shared_ptr<HandoffRunner>()> makeEngine;
    };

    // The preferences hold the remembered destinations; they must outlive the model.
    explicit SelectsHandoffViewModel(Settings& preferences, Services services = {});
    ~SelectsHandoffViewModel() override;

    // Observed settings and state.
    const std::optional<std::filesystem::path>& destinationFolder() const { return destinationFolder_; }
    void setDestinationFolder(std::optional<std::filesystem::path> folder);
    const std::string& projectName() const { return projectName_; }
    void setProjectName(std::string name);
    bool bakeColorIntoOutput() const { return bakeColorIntoOutput_; }
    void setBakeColorIntoOutput(bool on);
    const std::vector<std::filesystem::path>& recentDestinations() const { return recentDestinations_; }
    void setRecentDestinations(std::vector<std::filesystem::path> folders);

    // Not observed.
    // Whether the current run's task was cancelled: the second cancel request, with the token at hard.
    bool runTaskCancelled() const { return runTaskCancelled_; }

    // Resets the sheet for the open project: stage, package name, default settings (colour baking kept), the
    // keepOriginal naming, the remembered folders with the first as destination, no progress or result.
    void prepare(const Project& project);
    // A destination folder is set and the trimmed package name is not empty.
    bool canStart() const;
    // The plan the current settings give for the project; none without a destination. Changes nothing.
    std::optional<HandoffPlan> makePlan(const Project& project) const;
    // The same clips and settings whether or not a destination is chosen (an empty one when none is): what the
    // configure stage lists and counts, so that flagged clips show before a folder is chosen.
    HandoffPlan previewPlan(const Project& project) const;
    // Starts a run for the open project in `store`. Does nothing unless it can start, is not running and the
    // plan has clips.
    void start(const Project& project, ProjectStore& store);
    // First request graceful; a second one, with the token graceful, hard and also cancels the run task.
    void cancel();

    // The remembered destinations that still exist, most recent first; empty when the stored value is not a
    // list of texts.
    static std::vector<std::filesystem::path> loadRecentDestinations(const Settings& preferences);
    // Puts the folder first (existing or not), without duplicates, keeping at most five.
    static void rememberDestination(Settings& preferences, const std::filesystem::path& folder);
    // The package folder's and new project's name: the typed name cleaned for a file name, "Selects" when
    // nothing is left.
    static std::string packageName(const std::string& typed);

signals:
    void destinationFolderChanged();
    void projectNameChanged();
    void bakeColorIntoOutputChanged();
    void recentDestinationsChanged();

private:
    static QCoro::Task<> runHandoff(std::weak_ptr<SelectsHandoffViewModel> weak, HandoffPlan plan,
                                    std::shared_ptr<HandoffRunner> engine, ProjectStore* store);
    std::optional<std::filesystem::path> defaultDestinationFolder() const;

    Settings& preferences_;
    Services services_;

    std::optional<std::filesystem::path> destinationFolder_;
    std::string projectName_;
    bool bakeColorIntoOutput_ = false;
    std::vector<std::filesystem::path> recentDestinations_;

    bool runTaskCancelled_ = false;
};

}  // namespace dorvik
