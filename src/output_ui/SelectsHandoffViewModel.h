#pragma once
// The state and logic of the selects hand-off sheet, shared by its three stages: the settings the configure
// stage edits and the plan they give, the run of the hand-off engine, its progress and result, and the
// remembered destination folders. GUI thread only. Setters notify only on a real change, except `result`
// (every assignment) and `namingPreset` (applies the preset on every assignment).
//
// A hand-off never edits the open project: no backup, no batch record, no exported marks.
//
// Made with std::make_shared: a run holds the model until the engine returns, so closing the sheet does
// not stop it; its result lands in the model that is no longer shown.
#include "platform/base/CancelToken.h"
#include "export/NamingPreset.h"
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffResult.h"
#include "handoff/HandoffRunner.h"
#include "handoff/HandoffServices.h"
#include "jobs/JobStage.h"
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"

#include <QCoro/QCoroTask>
#include <QObject>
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

class SelectsHandoffViewModel : public QObject, public std::enable_shared_from_this<SelectsHandoffViewModel> {
    Q_OBJECT

public:
    using Stage = JobStage;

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
    Stage stage() const { return stage_; }
    void setStage(Stage stage);
    const std::optional<std::filesystem::path>& destinationFolder() const { return destinationFolder_; }
    void setDestinationFolder(std::optional<std::filesystem::path> folder);
    const std::string& projectName() const { return projectName_; }
    void setProjectName(std::string name);
    ExportBatch::Mode mode() const { return mode_; }
    void setMode(ExportBatch::Mode mode);
    HandoffOutputMode outputMode() const { return outputMode_; }
    void setOutputMode(HandoffOutputMode mode);
    double subclipHandleSeconds() const { return subclipHandleSeconds_; }
    void setSubclipHandleSeconds(double seconds);  // a NaN on either side counts as a change
    bool bakeColorIntoOutput() const { return bakeColorIntoOutput_; }
    void setBakeColorIntoOutput(bool on);
    NamingPreset namingPreset() const { return namingPreset_; }
    // Stores the preset (notifying when it changed) and then applies it, also when it is the current one.
    void setNamingPreset(NamingPreset preset);
    const ExportNamingOptions& naming() const { return naming_; }
    void setNaming(ExportNamingOptions naming);
    const std::vector<std::filesystem::path>& recentDestinations() const { return recentDestinations_; }
    void setRecentDestinations(std::vector<std::filesystem::path> folders);
    const std::optional<HandoffProgress>& progress() const { return progress_; }
    void setProgress(std::optional<HandoffProgress> progress);
    const std::optional<HandoffResult>& result() const { return result_; }
    void setResult(std::optional<HandoffResult> result);  // notifies on every assignment

    // Not observed.
    const std::optional<std::string>& projectDisplayName() const { return projectDisplayName_; }
    HandoffRunner* engine() const { return engine_.get(); }
    // Whether the current run's task was cancelled: the second cancel request, with the token at hard.
    bool runTaskCancelled() const { return runTaskCancelled_; }

    // Resets the sheet for the open project: stage, package name, default settings (colour baking kept), the
    // keepOriginal naming, the remembered folders with the first as destination, no progress or result.
    void prepare(const Project& project);
    // A destination folder is set and the trimmed package name is not empty.
    bool canStart() const;
    // The plan the current settings give for the project; none without a destination. Changes nothing.
    std::optional<HandoffPlan> makePlan(const Project& project) const;
    // Starts a run for the open project in `store`. Does nothing unless it can start, is not running and the
    // plan has clips.
    void start(const Project& project, ProjectStore& store);
    // First request graceful; a second one, with the token graceful, hard and also cancels the run task.
    void cancel();
    // The engine's token's stage; none without an engine or a token.
    CancelStage cancelStage() const;
    // Back to the configure stage for another hand-off with the same settings.
    void resetToConfigure();
    // Replaces `naming` with the values of the current preset (custom: leaves it).
    void applyNamingPreset();
    // The engine's progress callback.
    void receiveProgress(const HandoffProgress& report);

    // The remembered destinations that still exist, most recent first; empty when the stored value is not a
    // list of texts.
    static std::vector<std::filesystem::path> loadRecentDestinations(const Settings& preferences);
    // Puts the folder first (existing or not), without duplicates, keeping at most five.
    static void rememberDestination(Settings& preferences, const std::filesystem::path& folder);
    // The package folder's and new project's name: the typed name cleaned for a file name, "Selects" when
    // nothing is left.
    static std::string packageName(const std::string& typed);

signals:
    void stageChanged();
    void destinationFolderChanged();
    void projectNameChanged();
    void modeChanged();
    void outputModeChanged();
    void subclipHandleSecondsChanged();
    void bakeColorIntoOutputChanged();
    void namingPresetChanged();
    void namingChanged();
    void recentDestinationsChanged();
    void progressChanged();
    void resultChanged();

private:
    static QCoro::Task<> runHandoff(std::weak_ptr<SelectsHandoffViewModel> weak, HandoffPlan plan,
                                    std::shared_ptr<HandoffRunner> engine, ProjectStore* store);
    std::optional<std::filesystem::path> defaultDestinationFolder() const;

    Settings& preferences_;
    Services services_;

    Stage stage_ = Stage::configure;
    std::optional<std::filesystem::path> destinationFolder_;
    std::string projectName_;
    ExportBatch::Mode mode_ = ExportBatch::Mode::fastCopy;
    HandoffOutputMode outputMode_ = HandoffOutputMode::primaryOnly;
    double subclipHandleSeconds_ = 0;
    bool bakeColorIntoOutput_ = false;
    NamingPreset namingPreset_ = NamingPreset::keepOriginal;
    ExportNamingOptions naming_;
    std::optional<std::string> projectDisplayName_;
    std::vector<std::filesystem::path> recentDestinations_;
    std::optional<HandoffProgress> progress_;
    std::optional<HandoffResult> result_;

    std::shared_ptr<HandoffRunner> engine_;
    bool runTaskCancelled_ = false;
};

}  // namespace dorvik
