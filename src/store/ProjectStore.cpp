#include "store/ProjectStore.h"

#include "model/CacheFiles.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "model/ProjectFile.h"
#include "model/ProjectFileError.h"
#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/SerialExecutor.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "store/ClipEdits.h"
#include "store/LeftoverSweep.h"
#include "store/MediaSourceGuard.h"
#include "store/OpenNotices.h"
#include "store/OwnFolder.h"
#include "store/OwnMediaFolder.h"
#include "store/ProjectLock.h"
#include "store/ProjectPlace.h"
#include "store/ProjectSummary.h"
#include "store/TurnWaitText.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <array>
#include <deque>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace dorvik {

namespace fs = std::filesystem;
using ErrorKind = ProjectStoreError::Kind;

namespace {

// A clip and the stored path it kept, as one key: no clip id holds a NUL.
std::string foreignKey(const std::string& clipId, const std::string& sourcePath) {
    std::string key = clipId;
    key += '\0';
    key += sourcePath;
    return key;
}

template <typename T, typename Signal>
void assignNotifying(ProjectStore* store, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(store->*signal)();
}

// The copy that a failed save wrote the unsaved edits to (the file changed elsewhere, or could not be written).
std::optional<fs::path> copyHoldingEdits(const ProjectStoreError& error) {
    if (!error.underlying()) return std::nullopt;
    try {
        std::rethrow_exception(error.underlying());
    } catch (const ProjectSaveError& e) {
        if (!e.copy().empty()) return e.copy();
    } catch (...) {
    }
    return std::nullopt;
}

// A save's report as it reads once its project is closed (ProjectSaveError::afterClose).
ProjectStoreError toldAfterClose(const ProjectStoreError& error) {
    if (!error.underlying()) return error;
    try {
        std::rethrow_exception(error.underlying());
    } catch (const ProjectSaveError& e) {
        const ProjectSaveError closed = e.afterClose();
        return ProjectStoreError(error.kind(), closed.what(), std::make_exception_ptr(closed));
    } catch (...) {
    }
    return error;
}

bool sameProject(const std::shared_ptr<const Project>& a, const std::shared_ptr<const Project>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

}  // namespace

struct ProjectStore::State {
    ProjectStore* q = nullptr;
    ProjectStoreServices services;
    std::shared_ptr<const Project> project;
    std::optional<fs::path> filePath;
    OpenFolder folder;
    bool isDirty = false;
    bool isSaving = false;
    std::optional<TimePoint> lastSavedAt;
    std::optional<ProjectStoreError> lastError;
    std::optional<QString> statusMessage;
    std::vector<ProjectSummary> recentProjects;
    bool pendingImportOnLoad = false;
    std::unique_ptr<ProjectStoreServices::Saver> saver;
    bool nextSaveAllowsDecrease = false;
    std::deque<std::shared_ptr<const Project>> undoStack;
    std::deque<std::shared_ptr<const Project>> redoStack;
    bool inUndoBatch = false;
    bool isReplayingHistory = false;
    // Grows whenever the open project is replaced or closed; background work bound to one project
    // stops when it changes.
    std::uint64_t session = 0;
    // How this store names itself in the lock files of the projects it opens.
    ProjectLockHolder me = [] {
        ProjectLockHolder h = project_lock::thisProcess();
        h.token = newUuidString();
        return h;
    }();
    // The project file whose lock records this store.
    std::optional<fs::path> lockedFile;
    // Runs this store's joins and leavings of project locks in the order they were asked for: a leaving still waiting
    // for the project's turn would otherwise remove the record of an open of the same project that followed it.
    SerialExecutor lockWork{"ProjectLock"};
    std::optional<QString> turnWait;
    // Where the edits that the last save could not write into the project file went, and the copy whose failure
    // was last reported: a save into that same copy again reports nothing new.
    std::optional<fs::path> editsKeptIn;
    std::optional<fs::path> reportedCopy;
    bool placeIsReadOnly = false;
    // What the open did to the copied clips that lay outside the project's own media folder.
    Repointing repointing;
    // Its foreign clips by clip and stored path (foreignKey), looked up once per row of a run.
    std::unordered_set<std::string> foreignFiles;

    ~State() { dropLock(); }

    // `recorded`: whether opening recorded this store in the file's lock. A lock that cannot be written (a
    // read-only folder) leaves the project open without one. The lock held before is released off this thread: the
    // task ends with that, and the new lock is held from the call on.
    QCoro::Task<> holdLock(const fs::path& file, bool recorded) {
        if (lockedFile && *lockedFile == file) co_return;
        QCoro::Task<> released = releaseLock();
        if (recorded) lockedFile = file;
        else DORVIK_LOG_WARNING("ProjectLock").noquote() << "The project's lock could not be written.";
        co_await std::move(released);
    }
    // At once, where nothing can wait for it (the store going, the application quitting).
    void dropLock() {
        if (lockedFile) project_lock::leave(*lockedFile, me);
        lockedFile.reset();
    }
    // Off the window's thread, telling what it waits for.
    QCoro::Task<> releaseLock() {
        if (!lockedFile) co_return;
        auto leave = [file = *lockedFile, me = me, turn = turnLimits(*lockedFile)] {
            project_lock::leave(file, me, turn);
        };
        lockedFile.reset();
        co_await lockWork.run(std::move(leave));
    }

    // Who waits for a project's turn: the saves, one at a time on the file service, and the lock's joins and leavings,
    // one at a time on lockWork. Both may wait at once; each has its line, and the lock's is shown first.
    enum class Waiter { save, lock };
    std::array<std::optional<QString>, 2> waits;

    // Tells the store, from any thread, whom `waiter`'s wait for the turn of `file` is for now (none: it ended). The
    // store is reached on its own thread only, through the application, which outlives it. Never throws: a wait's end
    // is also told while a failure unwinds.
    static void tellTurnWait(const QPointer<ProjectStore>& store, const fs::path& file, Waiter waiter,
                             const std::optional<TurnWait>& wait) noexcept {
        try {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) return;
            std::optional<QString> text;
            if (wait) text = turnWaitText(*wait, file);
            QMetaObject::invokeMethod(
                app,
                [store, waiter, text = std::move(text)] {
                    if (!store) return;
                    State& state = *store->d_;
                    state.waits[std::size_t(waiter)] = text;
                    const std::optional<QString>& lock = state.waits[std::size_t(Waiter::lock)];
                    assignNotifying(store.data(), state.turnWait, lock ? lock : state.waits[std::size_t(Waiter::save)],
                                    &ProjectStore::turnWaitChanged);
                },
                Qt::QueuedConnection);
        } catch (...) {
        }
    }
    // How a wait of the lock's work for the turn of `file` is told: the window says whom it waits for while it lasts.
    TurnFileLimits turnLimits(const fs::path& file) const {
        TurnFileLimits limits;
        limits.onWait = [store = QPointer<ProjectStore>(q), file](const std::optional<TurnWait>& wait) {
            tellTurnWait(store, file, Waiter::lock, wait);
        };
        return limits;
    }
    // The folder of the project file `file`, opened as it is named now; empty when it cannot be (the load then says
    // why). Blocking.
    static OpenFolder holdFolder(const fs::path& file) noexcept {
        try {
            return OpenFolder::openFollowingLinks(file.parent_path());
        } catch (...) {
            return {};
        }
    }
    bool refusesWrites(const fs::path& folder) const {
        return services.placeRefusesWrites ? services.placeRefusesWrites(folder) : project_place::refusesWrites(folder);
    }

    void assignProject(std::shared_ptr<const Project> value) {
        const bool changed = !sameProject(project, value);
        project = std::move(value);
        if (changed) emit q->projectChanged();
    }

    void scheduleSave() {
        if (saver) saver->schedule();
    }

    void recordUndoSnapshot() {
        if (isReplayingHistory || inUndoBatch || !project) return;
        undoStack.push_back(project);
        while (undoStack.size() > std::size_t(kUndoLimit)) undoStack.pop_front();
        redoStack.clear();
        emit q->historyChanged();
    }

    void replay(std::deque<std::shared_ptr<const Project>>& from, std::deque<std::shared_ptr<const Project>>& to) {
        if (from.empty()) return;
        std::shared_ptr<const Project> snapshot = std::move(from.back());
        from.pop_back();
        if (!project) {
            emit q->historyChanged();
            return;
        }
        to.push_back(project);
        isReplayingHistory = true;
        auto restored = std::make_shared<Project>(*snapshot);
        restored->updatedAt = Clock::now();
        project = std::move(restored);
        emit q->projectChanged();
        q->setDirty(true);
        nextSaveAllowsDecrease = true;
        scheduleSave();
        isReplayingHistory = false;
        emit q->historyChanged();
    }

    // A project's history, decrease permission and pending import sheet never carry over to another.
    void beginSession() {
        ++session;
        const bool hadHistory = !undoStack.empty() || !redoStack.empty();
        undoStack.clear();
        redoStack.clear();
        nextSaveAllowsDecrease = false;
        editsKeptIn.reset();
        reportedCopy.reset();
        placeIsReadOnly = false;
        repointing = {};
        foreignFiles.clear();
        q->setPendingImportOnLoad(false);
        if (hadHistory) emit q->historyChanged();
    }

    void setSaving(bool saving) { assignNotifying(q, isSaving, saving, &ProjectStore::isSavingChanged); }
    void setLastSavedAt(std::optional<TimePoint> at) {
        assignNotifying(q, lastSavedAt, at, &ProjectStore::lastSavedAtChanged);
    }

    // The registry's failures are its own to log; the store carries on with the list it has. Like every
    // coroutine of the store, these may resume after the store is gone (work on a service's thread outlives
    // it at exit): each checks `alive` after every suspension before it touches the store.
    QCoro::Task<> publishRecents() {
        const QPointer<ProjectStore> alive(q);
        const std::shared_ptr<ProjectStoreServices::Registry> registry = services.registry;
        std::vector<ProjectSummary> rows;
        try {
            rows = co_await registry->recentSummaries();
        } catch (const std::exception&) {
            co_return;
        }
        if (alive) q->setRecentProjects(std::move(rows));
    }
    QCoro::Task<> recordRecent(Project value, fs::path file) {
        const QPointer<ProjectStore> alive(q);
        const std::shared_ptr<ProjectStoreServices::Registry> registry = services.registry;
        try {
            co_await registry->record(std::move(value), std::move(file));
        } catch (const std::exception&) {
        }
        if (alive) co_await publishRecents();
    }
    // The recent-projects row of a saved project follows its name and clip count.
    QCoro::Task<> updateRecent(Project value, fs::path file) {
        const QPointer<ProjectStore> alive(q);
        const std::shared_ptr<ProjectStoreServices::Registry> registry = services.registry;
        bool changed = false;
        try {
            changed = co_await registry->update(std::move(value), std::move(file));
        } catch (const std::exception&) {
        }
        if (changed && alive) co_await publishRecents();
    }

    // The links below the project's own media folder that its clips are reached through, the clips reached through
    // a media folder that is itself a link, and the links in its cache, looked for off the GUI thread once the
    // project is shown, join the open's notices: `shown` is what the open put in the status line; whatever replaced
    // it meanwhile is kept, and what has already been shown and cleared is not said again. A media link whose target
    // the user approved is not told of.
    struct LinkSearch {
        fs::path cache;
        std::vector<std::string> clipIds;
        std::optional<fs::path> media;  // the project's real media folder
        std::vector<fs::path> clipFiles;
        std::vector<std::string> approved;
        // The project's media folder where it is a link, where it leads and the project whose clips may be behind it.
        std::optional<fs::path> linkedMedia;
        std::optional<fs::path> linkedMediaLeadsTo;
        std::shared_ptr<const Project> project;
    };
    QCoro::Task<> noticeLinks(LinkSearch search, OpenNotices notices, std::optional<QString> shown) {
        const QPointer<ProjectStore> alive(q);
        const std::uint64_t opened = session;
        auto find = [search = std::move(search)] {
            OpenNotices found;
            found.cacheLinks = cache_files::links(search.cache, search.clipIds);
            if (search.media) {
                for (folder_below::Link& link : own_media_folder::linksBelow(*search.media, search.clipFiles))
                    if (!MediaSourceGuard::isUnderApprovedRoot(link.leadsTo, search.approved))
                        found.mediaLinks.push_back(std::move(link));
            }
            if (search.linkedMedia && search.project) {
                found.mediaFolderLeadsTo = search.linkedMediaLeadsTo;
                found.clipsThroughMediaFolder =
                    OpenNotices::clipsThroughMediaLink(*search.project, *search.linkedMedia, search.approved);
            }
            return found;
        };
        OpenNotices found = co_await background::run(std::move(find));
        if (!alive || session != opened || !found.linksText()) co_return;
        notices.mediaFolderLeadsTo = std::move(found.mediaFolderLeadsTo);
        notices.clipsThroughMediaFolder = std::move(found.clipsThroughMediaFolder);
        notices.mediaLinks = std::move(found.mediaLinks);
        notices.cacheLinks = std::move(found.cacheLinks);
        const std::optional<QString> now = q->statusMessage();
        if (now && now == shown)
            q->setStatusMessage(notices.text());
        else if (now)
            q->setStatusMessage(*now + QLatin1Char(' ') + *notices.linksText());
        else
            q->setStatusMessage(notices.linksText());
    }

    // The project as it is written: without the re-points that are not sure.
    std::shared_ptr<const Project> asSaved() const {
        if (!project || repointing.unsure.empty()) return project;
        auto stored = std::make_shared<Project>(*project);
        repointing.restoreUnsure(*stored);
        return stored;
    }

    enum class SaveOutcome { saved, keptAside, failed };

    // One save attempt. Failed also when the store went away meanwhile.
    QCoro::Task<SaveOutcome> saveOnce() {
        if (!project || !filePath) co_return SaveOutcome::saved;
        const QPointer<ProjectStore> alive(q);
        setSaving(true);
        const bool allowDecrease = nextSaveAllowsDecrease;
        nextSaveAllowsDecrease = false;
        const std::shared_ptr<const Project> value = asSaved();
        const fs::path file = *filePath;
        const std::shared_ptr<ProjectStoreServices::FileIO> io = services.io;
        std::optional<ProjectStoreError> failure;
        try {
            co_await io->saveInFolder(*value, file, allowDecrease, folder);
        } catch (...) {
            failure = ProjectStoreError::fromCurrentException(ErrorKind::saveFailed);
        }
        if (!alive) co_return SaveOutcome::failed;
        if (failure) {
            // The guard was off for this attempt, so the refusal was not the guard's: the permission
            // stays for the next attempt, or nothing that follows a deletion could ever be saved.
            if (allowDecrease) nextSaveAllowsDecrease = true;
            editsKeptIn = copyHoldingEdits(*failure);
            setSaving(false);
            if (!editsKeptIn) {
                q->setLastError(std::move(failure));
                co_return SaveOutcome::failed;
            }
            // A copy is reported once; saving into it again (every edit until the project is opened again) only
            // says so in the status line.
            if (editsKeptIn == reportedCopy) {
                q->setStatusMessage(QStringLiteral("Edits saved to the copy “%1”.")
                                        .arg(QString::fromStdString(editsKeptIn->filename().string())));
            } else {
                reportedCopy = editsKeptIn;
                q->setLastError(std::move(failure));
            }
            co_return SaveOutcome::keptAside;
        }
        editsKeptIn.reset();
        reportedCopy.reset();
        q->setDirty(false);
        setLastSavedAt(Clock::now());
        q->setLastError(std::nullopt);
        setSaving(false);
        co_await updateRecent(*value, file);
        co_return SaveOutcome::saved;
    }
};

ProjectStore::ProjectStore(ProjectStoreServices services, QObject* parent)
    : QObject(parent), d_(std::make_unique<State>()) {
    d_->q = this;
    d_->services = std::move(services);
    if (d_->services.io)
        d_->services.io->tellTurnWaits(
            [store = QPointer<ProjectStore>(this)](const fs::path& file, const std::optional<TurnWait>& wait) {
                State::tellTurnWait(store, file, State::Waiter::save, wait);
            });
    // Released as the application quits, before its windows are torn down: nothing that fails after that may
    // leave the lock behind.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { d_->dropLock(); });
}

ProjectStore::~ProjectStore() = default;

// Observed state.

const Project* ProjectStore::project() const { return d_->project.get(); }
void ProjectStore::setProject(std::optional<Project> project) {
    d_->assignProject(project ? std::make_shared<const Project>(std::move(*project)) : nullptr);
}

const std::optional<fs::path>& ProjectStore::filePath() const { return d_->filePath; }
const OpenFolder& ProjectStore::projectFolder() const {
    return d_->folder;
}
void ProjectStore::setFilePath(std::optional<fs::path> path) {
    assignNotifying(this, d_->filePath, std::move(path), &ProjectStore::filePathChanged);
}

bool ProjectStore::isDirty() const { return d_->isDirty; }
void ProjectStore::setDirty(bool dirty) { assignNotifying(this, d_->isDirty, dirty, &ProjectStore::isDirtyChanged); }
bool ProjectStore::isSaving() const { return d_->isSaving; }
const std::optional<ProjectStore::TimePoint>& ProjectStore::lastSavedAt() const { return d_->lastSavedAt; }

const std::optional<ProjectStoreError>& ProjectStore::lastError() const { return d_->lastError; }
void ProjectStore::setLastError(std::optional<ProjectStoreError> error) {
    d_->lastError = std::move(error);
    emit lastErrorChanged();
}

const std::optional<QString>& ProjectStore::statusMessage() const { return d_->statusMessage; }
void ProjectStore::setStatusMessage(std::optional<QString> text) {
    assignNotifying(this, d_->statusMessage, std::move(text), &ProjectStore::statusMessageChanged);
}
void ProjectStore::clearStatusMessage() { setStatusMessage(std::nullopt); }

bool ProjectStore::pendingImportOnLoad() const { return d_->pendingImportOnLoad; }
void ProjectStore::setPendingImportOnLoad(bool pending) {
    assignNotifying(this, d_->pendingImportOnLoad, pending, &ProjectStore::pendingImportOnLoadChanged);
}

const std::vector<ProjectSummary>& ProjectStore::recentProjects() const { return d_->recentProjects; }
const std::optional<QString>& ProjectStore::turnWait() const {
    return d_->turnWait;
}
void ProjectStore::setRecentProjects(std::vector<ProjectSummary> rows) {
    assignNotifying(this, d_->recentProjects, std::move(rows), &ProjectStore::recentProjectsChanged);
}

ProjectStoreServices::FileIO& ProjectStore::io() const { return *d_->services.io; }
ProjectStoreServices::Registry& ProjectStore::registry() const { return *d_->services.registry; }
ProjectStoreServices::Backups& ProjectStore::backups() const { return *d_->services.backups; }
ProjectStoreServices::MediaRoots& ProjectStore::approvedMediaRoots() const { return *d_->services.approvedMediaRoots; }

// Opening, saving, closing.

QCoro::Task<> ProjectStore::open(fs::path requested, ReviewedFlags reviewed) {
    const QPointer<ProjectStore> alive(this);
    setLastError(std::nullopt);
    // Saves, the lock and the cache follow the file that a link names; the link stays a link.
    const fs::path file = project_place::resolvedFile(requested);
    // The folder is held from here on: what the project writes goes into this folder, not whatever its path names
    // later (a drive gone leaves its bare mount point there).
    auto hold = [file] { return State::holdFolder(file); };
    OpenFolder folder = co_await background::run(std::move(hold));
    if (!alive) co_return;
    // This store is recorded in the project's lock before the load, so that of two instances opening the project at
    // once exactly one finds it free; the other asks. The project being replaced stays the open one meanwhile.
    ProjectLockInspection found;
    bool recorded = d_->lockedFile == file;
    if (recorded) {
        // Opened again by this store: what the lock holds besides still bounds the sweep.
        auto look = [file] { return project_lock::inspect(file); };
        found = co_await background::run(std::move(look));
        if (!alive) co_return;
    } else {
        const ProjectLockHolder me = d_->me;
        const TurnFileLimits turn = d_->turnLimits(file);
        auto join = [file, me, turn] { return project_lock::join(file, me, false, {}, turn); };
        project_lock::JoinResult joined = co_await d_->lockWork.run(std::move(join));
        recorded = joined.recorded;
        found = joined.others;
        // Leaving again is the lock's file work too: off this thread.
        auto leaveAgain = [file, me, turn] { project_lock::leave(file, me, turn); };
        // The question runs a nested event loop, in which the store may go.
        if (!alive || (!recorded && !project_lock::mayOpen(file, found)) || !alive) {
            if (recorded) co_await background::run(leaveAgain);
            co_return;
        }
        // The records the questions answered so far named: the answer covers them all, and only for this machine's
        // user; an instance that appeared since is asked about in turn, and the earlier answers are recorded with it.
        std::vector<ProjectLockHolder> askedAbout;
        while (!recorded && found.heldElsewhere()) {
            for (const ProjectLockRecord& named : project_lock::namedBy(found)) askedAbout.push_back(named.holder);
            auto joinAnyway = [file, me, askedAbout, turn] {
                return project_lock::join(file, me, true, askedAbout, turn);
            };
            const project_lock::JoinResult anyway = co_await d_->lockWork.run(std::move(joinAnyway));
            recorded = anyway.recorded;
            if (!alive) {
                if (recorded) co_await background::run(leaveAgain);
                co_return;
            }
            if (!anyway.askAgain) break;
            found = anyway.others;
            if (!project_lock::mayOpen(file, found) || !alive) co_return;
        }
    }
    const std::shared_ptr<ProjectStoreServices::FileIO> io = d_->services.io;
    LoadedProject loaded;
    std::optional<ProjectStoreError> failure;
    try {
        loaded = co_await io->loadWithRepairs(file);
    } catch (...) {
        failure = ProjectStoreError::fromCurrentException(ErrorKind::openFailed);
    }
    if (!alive) co_return;
    if (failure) {
        if (recorded && d_->lockedFile != file) {
            auto leave = [file, me = d_->me, turn = d_->turnLimits(file)] { project_lock::leave(file, me, turn); };
            co_await d_->lockWork.run(std::move(leave));
            if (!alive) co_return;
        }
        setLastError(std::move(failure));
        clearStatusMessage();
        co_return;
    }
    // A place that refuses writes (a locked card, a read-only share) gets no save for merely opening the project.
    const bool readOnly = d_->refusesWrites(file.parent_path());
    // A project moved or copied with its media folder (a hand-off package on another machine) finds its clips' own
    // files there. Like the migration below, the change is no edit: no undo step, no new updatedAt; a re-point the
    // clip's fingerprint confirms is saved so that the next open finds the clip directly, one on its size alone only
    // holds while the project is open. A project file may come from someone else: only a real folder of the project's
    // own is re-pointed into and approved, never one that a link in it leads to.
    const own_folder::Standing media = own_folder::inspect(file, "media");
    Repointing repointing;
    if (media.real) {
        // Reads the fingerprints of the files it weighs.
        auto repoint = [project = std::move(loaded.project), folder = media.folder,
                        saved = fs::path(loaded.storedFilePath)]() mutable {
            Repointing done = own_media_folder::repointMovedClips(project, folder, saved);
            return std::make_pair(std::move(project), std::move(done));
        };
        std::tie(loaded.project, repointing) = co_await background::run(std::move(repoint));
        if (!alive) co_return;
    }
    d_->beginSession();
    d_->repointing = repointing;
    for (const Repointing::Foreign& foreign : repointing.foreign)
        d_->foreignFiles.insert(foreignKey(foreign.clipId, foreign.sourcePath));
    d_->assignProject(std::make_shared<const Project>(std::move(loaded.project)));
    d_->folder = std::move(folder);
    QCoro::Task<> earlierLockReleased = d_->holdLock(file, recorded);
    d_->placeIsReadOnly = readOnly;
    std::vector<std::string> clipIds;
    clipIds.reserve(d_->project->videos.size());
    for (const VideoItem& v : d_->project->videos) clipIds.push_back(v.id);
    setFilePath(file);
    setDirty(false);
    d_->setLastSavedAt(std::nullopt);
    installSaver();
    // The clips copied into the project's own media folder may be read by its long runs wherever the project lies.
    const std::shared_ptr<ProjectStoreServices::MediaRoots> roots = d_->services.approvedMediaRoots;
    if (roots && media.real && own_media_folder::holdsClipMedia(*d_->project, media.folder))
        roots->approveRoot(media.folder, d_->project->filePath);
    // A flag the user cleared reads like one that never existed: only a file from before the flag is migrated.
    const bool legacy =
        reviewed == ReviewedFlags::legacyProject || loaded.fileSchemaVersion < Project::kCurrentSchemaVersion;
    const bool migrated = legacy && migrateLegacyReviewedFlags();
    // Only a re-point that the clip's fingerprint confirmed is saved at once; an unsure one never is.
    if ((repointing.sure > 0 || migrated) && !readOnly) {
        setDirty(true);
        d_->scheduleSave();
    }
    OpenNotices notices;
    notices.migratedReviewedFlags = migrated;
    for (const Repointing::Foreign& foreign : repointing.foreign) notices.foreignClipNames.push_back(foreign.fileName);
    if (readOnly) notices.readOnlyProjectFile = file;
    else if (!recorded) notices.unrecordedProjectFile = file;
    notices.droppedCachePaths = loaded.droppedCachePaths;
    notices.unsafeLutIds = OpenNotices::countUnsafeLutIds(*d_->project);
    const std::optional<QString> shown = notices.text();
    setStatusMessage(shown);
    State::LinkSearch links{project_cache::folder(file), clipIds, std::nullopt, {}, {}, std::nullopt, std::nullopt, {}};
    if (roots && (media.real || media.leadsTo)) links.approved = roots->roots(d_->project->filePath);
    if (media.real) {
        links.media = media.folder;
        links.clipFiles = own_media_folder::clipFiles(*d_->project);
    }
    // A media folder that is a link is told of for the clips reached through it, until the user has approved where
    // it leads; clips used in place elsewhere are not behind it.
    if (media.leadsTo) {
        links.linkedMedia = media.folder;
        links.linkedMediaLeadsTo = media.leadsTo;
        links.project = d_->project;
    }
    co_await d_->recordRecent(*d_->project, file);
    if (alive) co_await d_->noticeLinks(std::move(links), std::move(notices), shown);
    // Last, with the project already on screen: it touches only files, never the store.
    co_await leftover_sweep::sweepInBackground(file, std::move(clipIds), leftover_sweep::reachFor(found));
    co_await std::move(earlierLockReleased);
}

bool ProjectStore::migrateLegacyReviewedFlags() {
    if (!d_->project) return false;
    auto copy = std::make_shared<Project>(*d_->project);
    if (!clip_edits::migrateLegacyReviewedFlags(*copy, Clock::now())) return false;
    d_->assignProject(std::move(copy));
    return true;
}

QCoro::Task<> ProjectStore::save() { co_await d_->saveOnce(); }

QCoro::Task<> ProjectStore::flushAndSave() {
    const QPointer<ProjectStore> alive(this);
    if (d_->saver) co_await d_->saver->flush();
    if (alive && d_->isDirty) co_await d_->saveOnce();
}

QCoro::Task<> ProjectStore::close() {
    const QPointer<ProjectStore> alive(this);
    if (d_->saver) co_await d_->saver->flush();
    if (!alive) co_return;
    // Edits that could not be written anywhere stay open with the error shown rather than vanish; edits kept in a
    // copy are safe, and the project closes in one go (it can be opened again from its file). The report naming the
    // copy stays shown while it is.
    bool keptAside = false;
    if (d_->isDirty) {
        const State::SaveOutcome outcome = co_await d_->saveOnce();
        if (!alive || outcome == State::SaveOutcome::failed) co_return;
        keptAside = outcome == State::SaveOutcome::keptAside;
    }
    std::optional<ProjectStoreError> report = keptAside ? d_->lastError : std::nullopt;
    if (report) report = toldAfterClose(*report);
    d_->saver.reset();
    d_->beginSession();
    d_->assignProject(nullptr);
    d_->folder = OpenFolder();
    QCoro::Task<> released = d_->releaseLock();
    setFilePath(std::nullopt);
    setDirty(false);
    clearStatusMessage();
    setLastError(std::move(report));
    co_await std::move(released);
}

const std::optional<fs::path>& ProjectStore::editsKeptIn() const { return d_->editsKeptIn; }

bool ProjectStore::placeIsReadOnly() const { return d_->placeIsReadOnly; }

bool ProjectStore::pointsAtForeignFile(const std::string& clipId, const std::string& sourcePath) const {
    return d_->foreignFiles.contains(foreignKey(clipId, sourcePath));
}

QCoro::Task<std::optional<ProjectStoreError>> ProjectStore::backupNow() {
    if (!d_->project) co_return std::nullopt;
    const QPointer<ProjectStore> alive(this);
    const Project value = *d_->asSaved();
    const std::shared_ptr<ProjectStoreServices::Backups> backups = d_->services.backups;
    std::optional<fs::path> written;
    std::optional<ProjectStoreError> failure;
    try {
        written = co_await backups->writeBackupInFolder(value, d_->folder);
    } catch (...) {
        failure = ProjectStoreError::fromCurrentException(ErrorKind::backupFailed);
    }
    if (!alive) co_return failure;
    if (failure)
        setLastError(failure);
    else
        setStatusMessage(QStringLiteral("Backup written: ") + QString::fromStdString(written->filename().string()));
    co_return failure;
}

QCoro::Task<> ProjectStore::adoptNewProject(Project project, fs::path file) {
    const QPointer<ProjectStore> alive(this);
    const std::shared_ptr<ProjectStoreServices::FileIO> io = d_->services.io;
    auto hold = [file] { return State::holdFolder(file); };
    OpenFolder folder = co_await background::run(std::move(hold));
    if (!alive) co_return;
    co_await io->saveInFolder(project, file, false, folder);
    if (!alive) co_return;
    project.filePath = file.string();
    project.schemaVersion = Project::kCurrentSchemaVersion;
    const ProjectLockHolder me = d_->me;
    const TurnFileLimits turn = d_->turnLimits(file);
    auto join = [file, me, turn] { return project_lock::join(file, me, true, {}, turn).recorded; };
    const bool recorded = co_await d_->lockWork.run(std::move(join));
    if (!alive) {
        auto leave = [file, me, turn] { project_lock::leave(file, me, turn); };
        if (recorded) co_await background::run(std::move(leave));
        co_return;
    }
    d_->beginSession();
    d_->assignProject(std::make_shared<const Project>(std::move(project)));
    d_->folder = std::move(folder);
    QCoro::Task<> earlierLockReleased = d_->holdLock(file, recorded);
    setFilePath(file);
    setDirty(false);
    // The first write is the project's creation: one instant for createdAt and the last save.
    d_->setLastSavedAt(d_->project->createdAt);
    installSaver();
    co_await d_->recordRecent(*d_->project, file);
    co_await std::move(earlierLockReleased);
}

QCoro::Task<bool> ProjectStore::createProject(Project project, fs::path file, bool importOnLoad) {
    const QPointer<ProjectStore> alive(this);
    setLastError(std::nullopt);
    std::optional<ProjectStoreError> failure;
    try {
        co_await adoptNewProject(std::move(project), std::move(file));
    } catch (...) {
        failure = ProjectStoreError::fromCurrentException(ErrorKind::createFailed);
    }
    if (!alive) co_return false;
    if (failure) {
        setLastError(std::move(failure));
        co_return false;
    }
    clearStatusMessage();
    // A new project whose lock could not be written says so, as an opened one does.
    if (!d_->lockedFile && filePath()) {
        OpenNotices notices;
        notices.unrecordedProjectFile = *filePath();
        setStatusMessage(notices.text());
    }
    setPendingImportOnLoad(importOnLoad);
    co_return true;
}

QCoro::Task<> ProjectStore::refreshRecentProjects() { co_await d_->publishRecents(); }

QCoro::Task<> ProjectStore::forgetRecentProject(std::string filePath) {
    const QPointer<ProjectStore> alive(this);
    const std::shared_ptr<ProjectStoreServices::Registry> registry = d_->services.registry;
    try {
        co_await registry->forget(std::move(filePath));
    } catch (const std::exception&) {
    }
    if (alive) co_await d_->publishRecents();
}

void ProjectStore::installSaver() {
    if (!d_->services.makeSaver) return;
    QPointer<ProjectStore> self(this);
    d_->saver = d_->services.makeSaver([self]() -> QCoro::Task<> {
        if (self) co_await self->save();
    });
}

// History.

void ProjectStore::undo() { d_->replay(d_->undoStack, d_->redoStack); }
void ProjectStore::redo() { d_->replay(d_->redoStack, d_->undoStack); }
bool ProjectStore::canUndo() const { return !d_->undoStack.empty(); }
bool ProjectStore::canRedo() const { return !d_->redoStack.empty(); }
std::size_t ProjectStore::undoDepth() const { return d_->undoStack.size(); }
std::size_t ProjectStore::redoDepth() const { return d_->redoStack.size(); }

std::uint64_t ProjectStore::session() const { return d_->session; }

ProjectBinding ProjectStore::binding() {
    if (!project()) return {};
    return ProjectBinding(this, d_->session, project()->id, project()->filePath, filePath());
}

// Edits.

// The edit protocol: snapshot when undoable, then copy, change, stamp, assign, dirty, schedule.
void ProjectStore::applyChange(bool undoable, bool removesContent,
                               const std::function<void(Project&, TimePoint)>& change) {
    if (removesContent) d_->nextSaveAllowsDecrease = true;
    if (undoable) d_->recordUndoSnapshot();
    if (!d_->project) return;
    const TimePoint now = Clock::now();
    auto copy = std::make_shared<Project>(*d_->project);
    change(*copy, now);
    copy->updatedAt = now;
    d_->assignProject(std::move(copy));
    setDirty(true);
    d_->scheduleSave();
}

void ProjectStore::apply(const ProjectEditBatch& batch) {
    const bool wasInBatch = d_->inUndoBatch;
    d_->recordUndoSnapshot();
    d_->inUndoBatch = true;
    for (const ProjectEdit<>& edit : batch.edits) apply(edit);
    d_->inUndoBatch = wasInBatch;
}

}  // namespace dorvik
