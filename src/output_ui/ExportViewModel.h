#pragma once
// The state and logic of the export sheet, shared by its three stages: the settings the configure stage edits
// and the rows they plan, the run (backup, engine, recording the outcome in the project) and its result.
// GUI thread only. What it shares with the hand-off sheet is OutputSheetModel's; setters notify only on a real
// change, except `result` and `namingPreset` (see there).
//
// Made with std::make_shared: a run holds the model, its engine and the store until it has recorded its
// outcome, so closing the sheet does not stop it. The run belongs to the project it started for (its
// ProjectBinding): a different project open when it ends gets no marks and no batch.
#include "export/ExportBatchInput.h"
#include "export/ExportBatchResult.h"
#include "export/ExportDestination.h"
#include "export/ExportEngine.h"
#include "export/ExportProgress.h"
#include "export/ExportRowJob.h"
#include "export/ExportRunner.h"
#include "export/NamingPreset.h"
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"
#include "model/Iso8601Date.h"
#include "model/OutputMode.h"
#include "model/Project.h"
#include "output_ui/ExportJobPlanner.h"
#include "output_ui/ExportRunRecord.h"
#include "output_ui/OutputSheetModel.h"
#include "platform/base/CancelToken.h"
#include "store/ProjectBinding.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;

using ExportSheetModel = OutputJobSheet<OutputMode, ExportRunner, ExportProgress, ExportBatchResult>;

class ExportViewModel : public ExportSheetModel, public std::enable_shared_from_this<ExportViewModel> {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;
    // Makes the engine of one run.
    using EngineFactory = std::function<std::shared_ptr<ExportRunner>()>;

    // `makeEngine` makes the engine of every run; `now` (empty: the system clock) stamps the run's start.
    explicit ExportViewModel(EngineFactory makeEngine, Clock now = {});
    // Every run on an ExportEngine over `engineServices`.
    explicit ExportViewModel(ExportEngine::Services engineServices, Clock now = {});
    ~ExportViewModel() override;

    // Observed settings and state.
    const std::optional<std::filesystem::path>& outputFolder() const { return outputFolder_; }
    // A folder given here is used as given (the user chose it) and ends the notice below. It is opened at once, off
    // the GUI thread, and held: a run writes into that folder alone (or makes the part of it yet to be made below the
    // nearest folder then open), and into nothing while its path no longer names it.
    void setOutputFolder(std::optional<std::filesystem::path> folder);
    // Why no output folder is set after prepare: the project's own "selects" folder (or its "HD") is a link, which
    // a default never follows; none otherwise.
    const std::optional<QString>& outputFolderNotice() const { return outputFolderNotice_; }
    bool includeWholeVideoSelects() const { return includeWholeVideoSelects_; }
    void setIncludeWholeVideoSelects(bool on);
    bool includeSubclipSelects() const { return includeSubclipSelects_; }
    void setIncludeSubclipSelects(bool on);
    bool exportNewOnly() const { return exportNewOnly_; }
    void setExportNewOnly(bool on);
    // The underlying error's sentence when the backup before the last run failed.
    const std::optional<std::string>& backupError() const { return backupError_; }
    void setBackupError(std::optional<std::string> error);

    // Not observed. (The running stage cancels through `engine()`: the first request is graceful, a second hard.)
    // Whether a run task is between its start and its recorded outcome.
    bool isRunning() const { return running_; }
    void setProjectDisplayName(std::optional<std::string> name);

    // Resets the sheet for the open project: its "selects" folder (none, with a notice, when that or its "HD" folder
    // is a link), default settings, the keepOriginal preset, no progress, result or backup error. Leaves a run in
    // progress alone.
    void prepare(const Project& project);
    // Back to the configure stage for another export with the same settings, without the backup error.
    void resetToConfigure();
    // The settings as the planner takes them.
    ExportJobPlanner::Settings planSettings() const;
    // The rows the current settings give for the project, in export order, around the files already in the output
    // folder, listed by its path afresh: the preview's rows. A run plans the same way around what the folder it opened
    // holds when it starts. Changes nothing.
    std::vector<ExportRowJob> planJobs(const Project& project) const;
    // Starts a run of the rows planned for the project open in `store`. Does nothing without an output folder,
    // while a run is in progress or when no row is planned. The run looks at the default folder once more, off the
    // GUI thread: one that has become a link since is dropped, with its notice, and nothing runs (runFinished, no
    // result). The run opens the output folder first, off the GUI thread, and plans its rows around the names it
    // lists through that folder; the run writes through it alone.
    void start(const Project& project, ProjectStore& store);

    // Called with the output folder's path on the background pool right after a run has opened it, before anything
    // lists or writes it: the one place a test swaps what the path names.
    using FolderOpened = std::function<void(const std::filesystem::path& folder)>;
    void setFolderOpenedHook(FolderOpened hook) { folderOpened_ = std::move(hook); }
    // The same, called right before the run opens it (after the run has looked at the default folder once more).
    void setFolderOpeningHook(FolderOpened hook) { folderOpening_ = std::move(hook); }

signals:
    void outputFolderChanged();
    void outputFolderNoticeChanged();
    void includeWholeVideoSelectsChanged();
    void includeSubclipSelectsChanged();
    void exportNewOnlyChanged();
    void backupErrorChanged();
    // A run has recorded its outcome and reached the done stage.
    void runFinished();

private:
    // `ownFolder`: the output folder is the project's own "selects", opened below the project's folder without
    // following a link.
    static QCoro::Task<> runTask(std::shared_ptr<ExportViewModel> self, std::shared_ptr<ExportRunner> engine,
                                 ProjectStore* store, ProjectBinding owner, ExportBatchInput input, Project project,
                                 ExportJobPlanner::Settings settings, bool ownFolder);
    // The output folder opened, the rows planned around what it holds (and `states`, what each row exports of its
    // item), backup, approved roots, engine run.
    QCoro::Task<ExportBatchResult> runExport(std::shared_ptr<ExportRunner> engine, QPointer<ProjectStore> store,
                                             ProjectBinding owner, ExportBatchInput input, Project project,
                                             ExportJobPlanner::Settings settings, bool ownFolder,
                                             ExportRunRecord::ExportedStates& states);
    // Records the outcome in the run's own project when that is still the open one, then shows it.
    void finish(const ProjectBinding& owner, const ExportBatchInput& input, ExportBatchResult result,
                ExportRunRecord::ExportedStates states);
    Date now() const;
    void setOutputFolderNotice(std::optional<QString> notice);
    void assignOutputFolder(std::optional<std::filesystem::path> folder);
    // Sets the project's own default folder, or none with the notice why.
    void useDefaultFolder(std::filesystem::path projectFile);

    EngineFactory makeEngine_;
    Clock clock_;

    std::optional<std::filesystem::path> outputFolder_;
    // The folder the user chose, as opened when it was chosen (setOutputFolder); not valid for the default folder.
    std::shared_future<ExportDestination> chosen_;
    std::optional<QString> outputFolderNotice_;
    // The project file whose "selects" folder outputFolder_ holds while it is the default one.
    std::optional<std::filesystem::path> defaultOf_;
    bool includeWholeVideoSelects_ = true;
    bool includeSubclipSelects_ = true;
    bool exportNewOnly_ = true;
    std::optional<std::string> backupError_;

    bool running_ = false;
    FolderOpened folderOpened_;
    FolderOpened folderOpening_;
};

}  // namespace dorvik
