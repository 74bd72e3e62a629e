#include "output_ui/ExportViewModel.h"

#include "export/OutputFolderNames.h"
#include "model/Project.h"
#include "output_ui/ExportConfigureTexts.h"
#include "output_ui/ExportRunRecord.h"
#include "platform/Background.h"
#include "platform/base/FileError.h"
#include "platform/base/Uuid.h"
#include "store/ClipFileResolver.h"
#include "store/OwnFolder.h"
#include "store/ProjectStore.h"

#include <QPointer>

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace dorvik {

namespace fs = std::filesystem;

ExportViewModel::ExportViewModel(EngineFactory makeEngine, Clock now)
    : ExportSheetModel(OutputMode::primaryOnly), makeEngine_(std::move(makeEngine)), clock_(std::move(now)) {}

ExportViewModel::ExportViewModel(ExportEngine::Services engineServices, Clock now)
    : ExportViewModel(EngineFactory([engineServices = std::move(engineServices)]() -> std::shared_ptr<ExportRunner> {
                          return std::make_shared<ExportEngine>(engineServices);
                      }),
                      std::move(now)) {}

ExportViewModel::~ExportViewModel() = default;

Date ExportViewModel::now() const { return clock_ ? clock_() : std::chrono::system_clock::now(); }

void ExportViewModel::setOutputFolder(std::optional<fs::path> folder) {
    if (folder) {
        // Held from the moment it is chosen: a drive pulled or a link swapped in before Start leads nothing elsewhere.
        auto opening = std::make_shared<std::promise<ExportDestination>>();
        std::shared_future<ExportDestination> opened = opening->get_future().share();
        auto hold = [opening, at = *folder] {
            try {
                opening->set_value(ExportDestination::open(at));
            } catch (...) {
                opening->set_exception(std::current_exception());
            }
        };
        background::detach(background::run(std::move(hold)), "export");
        assignOutputFolder(std::move(folder));
        chosen_ = std::move(opened);
        return;
    }
    assignOutputFolder(std::nullopt);
}

void ExportViewModel::assignOutputFolder(std::optional<fs::path> folder) {
    defaultOf_.reset();
    chosen_ = {};
    if (folder) setOutputFolderNotice(std::nullopt);
    if (assign(outputFolder_, std::move(folder))) emit outputFolderChanged();
}

void ExportViewModel::setOutputFolderNotice(std::optional<QString> notice) {
    if (assign(outputFolderNotice_, std::move(notice))) emit outputFolderNoticeChanged();
}

namespace {

// A project may come from someone else: its "selects" (and the "HD" in it) is written into only when it is a real
// folder of the project's own, or is yet to be made. The notice why not, when it is not. Blocking.
std::optional<QString> linkedDefaultFolder(const fs::path& projectFile) {
    for (const fs::path& relative : {fs::path("selects"), fs::path("selects") / "HD"}) {
        const own_folder::Standing folder = own_folder::inspect(projectFile, relative);
        if (!folder.usable()) return export_configure::linkedDefaultFolderNotice(relative, *folder.leadsTo);
    }
    return std::nullopt;
}

// The run found the default folder turned into a link: nothing runs, and the notice says why.
struct DefaultFolderRefused {
    QString notice;
};

}  // namespace

void ExportViewModel::useDefaultFolder(fs::path projectFile) {
    if (std::optional<QString> notice = linkedDefaultFolder(projectFile)) {
        assignOutputFolder(std::nullopt);
        setOutputFolderNotice(std::move(*notice));
        return;
    }
    assignOutputFolder(projectFile.parent_path() / "selects");
    defaultOf_ = std::move(projectFile);
}

void ExportViewModel::setIncludeWholeVideoSelects(bool on) {
    if (assign(includeWholeVideoSelects_, on)) emit includeWholeVideoSelectsChanged();
}

void ExportViewModel::setIncludeSubclipSelects(bool on) {
    if (assign(includeSubclipSelects_, on)) emit includeSubclipSelectsChanged();
}

void ExportViewModel::setExportNewOnly(bool on) {
    if (assign(exportNewOnly_, on)) emit exportNewOnlyChanged();
}

void ExportViewModel::setBackupError(std::optional<std::string> error) {
    if (assign(backupError_, std::move(error))) emit backupErrorChanged();
}

void ExportViewModel::setProjectDisplayName(std::optional<std::string> name) { projectDisplayName_ = std::move(name); }

void ExportViewModel::prepare(const Project& project) {
    setStage(Stage::configure);
    useDefaultFolder(project.filePath);
    setMode(ExportBatch::Mode::fastCopy);
    setOutputMode(OutputMode::primaryOnly);
    setIncludeWholeVideoSelects(true);
    setIncludeSubclipSelects(true);
    setSubclipHandleSeconds(0);
    projectDisplayName_ = project.projectName ? *project.projectName : project.name;
    setNamingPreset(NamingPreset::keepOriginal);
    applyNamingPreset();
    setExportNewOnly(true);
    setProgress(std::nullopt);
    setResult(std::nullopt);
    setBackupError(std::nullopt);
}

void ExportViewModel::resetToConfigure() {
    ExportSheetModel::resetToConfigure();
    setBackupError(std::nullopt);
}

ExportJobPlanner::Settings ExportViewModel::planSettings() const {
    return ExportJobPlanner::Settings{outputFolder_,          mode(),         outputMode(), includeWholeVideoSelects_,
                                      includeSubclipSelects_, subclipHandleSeconds(), naming(), exportNewOnly_};
}

std::vector<ExportRowJob> ExportViewModel::planJobs(const Project& project) const {
    ExportJobPlanner::ExistingNames existing;
    if (outputFolder_) {
        existing.outputFolder = OutputFolderNames::of(*outputFolder_);
        existing.hdFolder = OutputFolderNames::of(*outputFolder_ / "HD");
    }
    return ExportJobPlanner::planJobs(project, planSettings(), existing);
}

void ExportViewModel::start(const Project& project, ProjectStore& store) {
    if (!outputFolder_ || stage() == Stage::running) return;
    // The names in the folder change what the rows are called, never which rows there are: the folder is listed
    // once the run has opened it.
    ExportJobPlanner::Settings settings = planSettings();
    if (ExportJobPlanner::planJobs(project, settings).empty()) return;

    ExportBatchInput input;
    input.batch.id = newUuidString();
    input.batch.outputFolder = outputFolder_->string();
    input.batch.mode = mode();
    input.batch.outputMode = outputMode();
    input.batch.createdAt = now();
    input.batch.namingOptions = naming();
    input.batch.subclipHandleSeconds = subclipHandleSeconds();
    input.batch.includeWholeVideoSelects = includeWholeVideoSelects_;
    input.batch.includeSubclipSelects = includeSubclipSelects_;

    engine_ = makeEngine_();
    setProgress(std::nullopt);
    setResult(std::nullopt);
    setBackupError(std::nullopt);
    setStage(Stage::running);

    // The project shown is the store's open one (the sheet belongs to it).
    ProjectBinding owner = store.binding();
    running_ = true;
    background::detach(runTask(shared_from_this(), engine_, &store, std::move(owner), std::move(input), project,
                               std::move(settings), defaultOf_.has_value()),
                       "export");
}

QCoro::Task<> ExportViewModel::runTask(std::shared_ptr<ExportViewModel> self, std::shared_ptr<ExportRunner> engine,
                                       ProjectStore* store, ProjectBinding owner, ExportBatchInput input,
                                       Project project, ExportJobPlanner::Settings settings, bool ownFolder) {
    QPointer<ProjectStore> guard(store);
    ExportBatchResult result;
    ExportRunRecord::ExportedStates states;
    std::optional<QString> refused;
    try {
        result =
            co_await self->runExport(engine, guard, owner, input, std::move(project), std::move(settings), ownFolder,
                                     states);
    } catch (const DefaultFolderRefused& e) {
        refused = e.notice;
    } catch (const std::exception&) {
        // The engine reports every row's failure in its result; a run that still throws records what it has.
    }
    if (refused) {
        // Nothing ran: back at the settings, without the default folder, saying why.
        self->assignOutputFolder(std::nullopt);
        self->setOutputFolderNotice(std::move(refused));
        self->setStage(Stage::configure);
        self->running_ = false;
        emit self->runFinished();
        co_return;
    }
    self->finish(owner, input, std::move(result), std::move(states));
}

namespace {

// The output folder opened at the run's start and the names it holds, as the plan takes them.
struct OpenedOutput {
    ExportDestination destination;
    ExportJobPlanner::ExistingNames existing;
    std::optional<QString> linkedDefault;  // the project's own folder has become a link: nothing was opened
};

}  // namespace

QCoro::Task<ExportBatchResult> ExportViewModel::runExport(std::shared_ptr<ExportRunner> engine,
                                                          QPointer<ProjectStore> store, ProjectBinding owner,
                                                          ExportBatchInput input, Project project,
                                                          ExportJobPlanner::Settings settings, bool ownFolder,
                                                          ExportRunRecord::ExportedStates& states) {
    // Which clips' files are not their own is asked of the project the run started for, before anything waits: once
    // the store holds another project, its answers are that project's.
    std::set<std::pair<std::string, std::string>> foreign;
    if (ProjectStore* started = owner.store()) {
        const ClipFileResolver files(*started);
        for (const VideoItem& clip : project.videos)
            if (!files.resolve(clip).usable()) foreign.emplace(clip.id, clip.sourcePath);
    }
    // The folder the user chose is opened first, before the backup: from here on the run lists it and writes into it
    // through this descriptor alone, whatever its path comes to name. The project's own "selects" is looked at once
    // more, here off the window's thread (one that has become a link since the sheet was prepared is dropped with its
    // notice and nothing runs), then opened below the project's folder without following a link, and made there when
    // it is yet to be made, so that a link planted since leads nothing. (The project file is read before the first
    // suspension: the one Start ran with.)
    std::optional<fs::path> projectFile = ownFolder ? defaultOf_ : std::nullopt;
    // The project's own folder is made only inside the project's folder held since it was opened; a folder the user
    // chose is the one opened when they chose it.
    OpenFolder projectFolder = ownFolder && owner.store() ? owner.store()->projectFolder() : OpenFolder();
    auto open = [folder = fs::path(input.batch.outputFolder), projectFile = std::move(projectFile),
                 projectFolder = std::move(projectFolder),
                 chosen = ownFolder ? std::shared_future<ExportDestination>() : chosen_, opening = folderOpening_,
                 opened = folderOpened_] {
        OpenedOutput output;
        if (projectFile && (output.linkedDefault = linkedDefaultFolder(*projectFile))) return output;
        if (opening) opening(folder);
        if (projectFile)
            output.destination = projectFolder
                                     ? ExportDestination::openOwn(projectFolder, folder.filename().string())
                                     : ExportDestination::openOwn(folder.parent_path(), folder.filename().string());
        else
            output.destination = chosen.valid() ? chosen.get() : ExportDestination::open(folder);
        if (opened) opened(folder);
        if (const OpenFolder& out = output.destination.nearest;
            out && output.destination.missing.empty() && output.destination.reachable()) {
            output.existing.outputFolder = OutputFolderNames::of(out);
            try {
                output.existing.hdFolder = OutputFolderNames::of(out.openBelowNoLinks("HD"));
            } catch (const FileError&) {
                // No "HD" yet (or one the run will refuse): no names to plan around.
            }
        }
        return output;
    };
    OpenedOutput output = co_await background::run(std::move(open));
    if (output.linkedDefault) throw DefaultFolderRefused{std::move(*output.linkedDefault)};
    std::vector<ExportRowJob> rows = ExportJobPlanner::planJobs(project, settings, output.existing);
    for (ExportRowJob& row : rows) row.sourceIsForeign = foreign.contains({row.parentVideoId, row.sourcePath});
    // What each row exports of its item, as it was when the run started: the exported marks record it.
    states = ExportRunRecord::exportedStates(project, rows);

    if (store) {
        // This backup's own outcome decides: an older error in lastError is neither reported nor cleared.
        const std::optional<ProjectStoreError> failure = co_await store->backupNow();
        if (failure) {
            setBackupError(failure->underlyingDescription());
            if (store && store->lastError() && store->lastError()->kind() == ProjectStoreErrorKind::backupFailed)
                store->setLastError(std::nullopt);
        }
    }
    // The rows' sources were approved for the project the run started for.
    std::vector<std::string> approvedRoots;
    if (store) approvedRoots = store->approvedMediaRoots().roots(owner.projectFile());

    const std::weak_ptr<ExportViewModel> weak = weak_from_this();
    ExportRunner::ProgressCallback onProgress = [weak](const ExportProgress& report) {
        if (const std::shared_ptr<ExportViewModel> self = weak.lock()) self->receiveProgress(report);
    };
    co_return co_await engine->run(std::move(input), std::move(rows), std::move(approvedRoots),
                                   std::move(output.destination), std::move(onProgress));
}

void ExportViewModel::finish(const ProjectBinding& owner, const ExportBatchInput& input, ExportBatchResult result,
                             ExportRunRecord::ExportedStates states) {
    if (ProjectStore* store = owner.store()) {
        store->apply(ExportRunRecord::markExported(result, std::move(states)));
        store->apply(ExportRunRecord::appendBatch(input.batch.id, input, result));
    }
    setResult(std::move(result));
    setStage(Stage::done);
    running_ = false;
    emit runFinished();
}

}  // namespace dorvik
