/*
 * Drives the hand-off sheet from its defaults to the finished result. prepare fills in the
 * settings for a project, previewPlan turns them and the flagged clips into a plan, and start
 * hands that plan to a new engine in a detached coroutine. Progress comes back through a callback,
 * and the result is stored before the stage becomes done. Recent destinations live in the
 * preferences: they are read when preparing and rewritten at each start that gets through its
 * checks.
 */
#include "output_ui/SelectsHandoffViewModel.h"

#include "export/ExportNaming.h"
#include "handoff/SelectsHandoffEngine.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "output_ui/ExportJobPlanner.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"

#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace dorvik {

namespace fs = std::filesystem;

SelectsHandoffViewModel::SelectsHandoffViewModel(Settings& preferences, Services services)
    : HandoffSheetModel(HandoffOutputMode::primaryOnly), preferences_(preferences), services_(std::move(services)) {}

SelectsHandoffViewModel::~SelectsHandoffViewModel() = default;

void SelectsHandoffViewModel::setDestinationFolder(std::optional<fs::path> folder) {
    if (assign(destinationFolder_, std::move(folder))) emit destinationFolderChanged();
}

void SelectsHandoffViewModel::setProjectName(std::string name) {
    if (assign(projectName_, std::move(name))) emit projectNameChanged();
}

void SelectsHandoffViewModel::setBakeColorIntoOutput(bool on) {
    if (assign(bakeColorIntoOutput_, on)) emit bakeColorIntoOutputChanged();
}

void SelectsHandoffViewModel::setRecentDestinations(std::vector<fs::path> folders) {
    if (assign(recentDestinations_, std::move(folders))) emit recentDestinationsChanged();
}

void SelectsHandoffViewModel::prepare(const Project& project) {
    setStage(Stage::configure);
    // A project name that is present wins even when blank; only spaces and tabs are trimmed.
    std::string display = ExportJobPlanner::trimSpacesAndTabs(project.projectName ? *project.projectName : project.name);
    // A name of blanks gives "Project", and so the package name "Project - Selects".
    if (display.empty()) display = "Project";
    setProjectName(display + " - Selects");
    // Must be set before setNamingPreset below, which reads it; it leaves out the " - Selects"
    // ending.
    projectDisplayName_ = display;
    setMode(ExportBatch::Mode::fastCopy);
    setOutputMode(HandoffOutputMode::primaryOnly);
    setSubclipHandleSeconds(0);
    setNamingPreset(NamingPreset::keepOriginal);
    setRecentDestinations(loadRecentDestinations(preferences_));
    // The front entry is the folder used last among those that still exist.
    if (!recentDestinations_.empty())
        setDestinationFolder(recentDestinations_.front());
    else
        setDestinationFolder(defaultDestinationFolder());
    setProgress(std::nullopt);
    setResult(std::nullopt);
}

bool SelectsHandoffViewModel::canStart() const {
    return destinationFolder_ && !ExportJobPlanner::trimSpacesAndTabs(projectName_).empty();
}

// Sanitizing can leave nothing of a name that canStart accepted, hence the second fallback.
std::string SelectsHandoffViewModel::packageName(const std::string& typed) {
    std::string name = ExportNaming::sanitizeComponent(typed);
    return name.empty() ? std::string("Selects") : name;
}

std::optional<HandoffPlan> SelectsHandoffViewModel::makePlan(const Project& project) const {
    if (!destinationFolder_) return std::nullopt;
    return previewPlan(project);
}

// Works without a destination too, leaving that field at its default, so the contents can be shown
// before a folder is chosen; makePlan is the variant that insists on one.
HandoffPlan SelectsHandoffViewModel::previewPlan(const Project& project) const {
    HandoffPlan plan;
    plan.sourceProjectFilePath = project.filePath;
    plan.sourceCacheRoot = project_cache::folder(project.filePath);
    if (destinationFolder_) plan.destinationFolder = *destinationFolder_;
    plan.projectName = packageName(projectName_);
    plan.shootDate = project.shootDate;
    plan.clientOrSeries = project.clientOrSeries;
    plan.location = project.location;
    plan.notes = project.notes;
    plan.mode = mode();
    plan.outputMode = outputMode();
    plan.subclipHandleSeconds = subclipHandleSeconds();
    plan.naming = naming();
    plan.bakeColorIntoOutput = bakeColorIntoOutput_;
    // Every flagged clip and subclip, whatever else is true of it (rejected, missing, exported before).
    for (const VideoItem& video : project.videos) {
        // Subclips are picked by their own flag, whatever the clip's is. An unflagged clip with
        // two of three subclips flagged enters the plan with those two and not as a whole; one
        // with nothing flagged is skipped.
        std::vector<Subclip> standalone;
        for (const Subclip& subclip : video.subclips)
            if (subclip.selectedForExport) standalone.push_back(subclip);
        if (!video.selectedForExport && standalone.empty()) continue;
        plan.clips.push_back(HandoffClip{video, video.selectedForExport, std::move(standalone)});
    }
    return plan;
}

void SelectsHandoffViewModel::start(const Project& project, ProjectStore& store) {
    // Refusing while running keeps a second start from replacing the engine that cancel() must
    // reach.
    if (!canStart() || stage() == Stage::running) return;
    std::optional<HandoffPlan> plan = makePlan(project);
    // An empty plan returns before the destination is remembered or the stage changes.
    if (!plan || plan->clips.empty()) return;
    const ClipFileResolver files(store);
    // Marks clips whose source the resolver finds unusable. Only the plan's copies are changed,
    // not the project.
    for (HandoffClip& clip : plan->clips) clip.sourceIsForeign = !files.resolve(clip.video).usable();
    rememberDestination(preferences_, plan->destinationFolder);
    setRecentDestinations(loadRecentDestinations(preferences_));

    // Each run gets its own engine, so the cancel state of an earlier run is not carried over.
    engine_ = services_.makeEngine ? services_.makeEngine() : std::make_shared<SelectsHandoffEngine>(services_.engine);
    runTaskCancelled_ = false;
    // The old progress and result are cleared before the stage changes, so the running screen
    // doesn't open with the last run's values.
    setProgress(std::nullopt);
    setResult(std::nullopt);
    setStage(Stage::running);
    // weak_from_this needs the model to be owned by a shared_ptr; with an empty pointer runHandoff
    // returns without running the engine.
    background::detach(runHandoff(weak_from_this(), std::move(*plan), engine_, &store), "handoff");
}

QCoro::Task<> SelectsHandoffViewModel::runHandoff(std::weak_ptr<SelectsHandoffViewModel> weak, HandoffPlan plan,
                                                  std::shared_ptr<HandoffRunner> engine, ProjectStore* store) {
    // Held from here until the engine returns, so a closed sheet still sees its run end.
    const std::shared_ptr<SelectsHandoffViewModel> self = weak.lock();
    if (!self) co_return;
    std::vector<std::string> approvedRoots;
    // Read before the run is awaited, so the store pointer isn't used after that. Without an open
    // project the list stays empty.
    if (store && store->project()) approvedRoots = store->approvedMediaRoots().roots(store->project()->filePath);

    // Holds the model weakly: the model owns the engine, so a strong pointer kept by the engine
    // would tie the two in a cycle.
    HandoffRunner::ProgressCallback onProgress = [weak](const HandoffProgress& report) {
        if (const std::shared_ptr<SelectsHandoffViewModel> model = weak.lock()) model->receiveProgress(report);
    };
    HandoffResult result = co_await engine->run(std::move(plan), std::move(approvedRoots), std::move(onProgress));
    // The result goes first so that listeners to the change to done already find it.
    self->setResult(std::move(result));
    self->setStage(Stage::done);
}

void SelectsHandoffViewModel::cancel() {
    if (!engine_) return;
    // Read before cancel(), which may move the stage on. A first request finds the engine not yet
    // graceful and leaves the flag alone; a further one made during the graceful stage sets it.
    const bool wasGraceful = engine_->cancelStage() == CancelStage::graceful;
    engine_->cancel();
    // The task's own cancellation is the hard stage the engine's media work stops at.
    if (wasGraceful) runTaskCancelled_ = true;
}

std::optional<fs::path> SelectsHandoffViewModel::defaultDestinationFolder() const {
    // A supplied provider replaces both the lookup and the folder check below.
    if (services_.documentsFolder) return services_.documentsFolder();
    // The desktop names a Documents folder even where none was ever made; the hand-off never creates the
    // destination, so a folder that isn't there counts as no folder and the user chooses one.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) return std::nullopt;
    fs::path folder(documents.toStdString());
    // With an error code the check doesn't throw; a folder that can't be examined counts as none.
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

std::vector<fs::path> SelectsHandoffViewModel::loadRecentDestinations(const Settings& preferences) {
    const QVariant stored = preferences.value(kRecentDestinationsKey);
    QStringList paths;
    if (stored.typeId() == QMetaType::QString) {
        // The preference file cannot tell a one-entry list from a single text.
        paths.push_back(stored.toString());
    } else if (stored.typeId() == QMetaType::QStringList) {
        paths = stored.toStringList();
    } else if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : stored.toList()) {
            // One entry that isn't text discards the whole list, not just that entry.
            if (entry.typeId() != QMetaType::QString) return {};
            paths.push_back(entry.toString());
        }
    } else {
        return {};
    }
    std::vector<fs::path> folders;
    for (const QString& path : paths) {
        fs::path folder(path.toStdString());
        std::error_code error;
        // Folders that no longer exist are left out here but stay in the preferences until
        // rememberDestination writes the filtered list back.
        if (!path.isEmpty() && fs::exists(folder, error)) folders.push_back(std::move(folder));
    }
    return folders;
}

void SelectsHandoffViewModel::rememberDestination(Settings& preferences, const fs::path& folder) {
    QStringList paths;
    for (const fs::path& kept : loadRecentDestinations(preferences)) paths.push_back(QString::fromStdString(kept.string()));
    const QString chosen = QString::fromStdString(folder.string());
    // Removing before adding moves a known folder to the front without a duplicate: choosing B
    // from A, B, C gives B, A, C. Paths are compared as exact text, and the oldest entries fall
    // off the end beyond the limit.
    paths.removeAll(chosen);
    paths.push_front(chosen);
    while (static_cast<std::size_t>(paths.size()) > kMaxRecentDestinations) paths.pop_back();
    preferences.setValue(kRecentDestinationsKey, paths);
}

}  // namespace dorvik
