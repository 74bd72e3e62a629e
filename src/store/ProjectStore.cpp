#include "store/ProjectStore.h"

#include "model/Project.h"
#include "store/ClipEdits.h"
#include "store/ProjectSummary.h"
#include "store/SubclipEdits.h"

#include "platform/base/Text.h"

#include <QPointer>

#include <deque>
#include <unordered_set>

namespace dorvik {

namespace fs = std::filesystem;
using ErrorKind = ProjectStoreError::Kind;

namespace {

template <typename T, typename Signal>
void assignNotifying(ProjectStore* store, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(store->*signal)();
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
    std::optional<fs::path> fileURL;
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

    void assignProject(std::shared_ptr<const Project> value) {
        const bool changed = !sameProject(project, value);
        project = std::move(value);
        if (changed) emit q->projectChanged();
    }

    void scheduleSave() {
        if (saver) saver->schedule();
    }

    // Steps 2 to 7 of the edit protocol: copy, change, stamp, assign, dirty, schedule.
    template <class F>
    bool commit(F&& change) {
        if (!project) return false;
        const TimePoint now = Clock::now();
        auto copy = std::make_shared<Project>(*project);
        change(*copy, now);
        copy->updatedAt = now;
        assignProject(std::move(copy));
        q->setDirty(true);
        scheduleSave();
        return true;
    }

    template <class F>
    bool edit(bool undoable, F&& change) {
        if (undoable) q->recordUndoSnapshot();
        return commit(std::forward<F>(change));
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
        q->setPendingImportOnLoad(false);
        if (hadHistory) emit q->historyChanged();
    }

    void setSaving(bool saving) { assignNotifying(q, isSaving, saving, &ProjectStore::isSavingChanged); }
    void setLastSavedAt(std::optional<TimePoint> at) {
        assignNotifying(q, lastSavedAt, at, &ProjectStore::lastSavedAtChanged);
    }

    // The registry's failures are its own to log; the store carries on with the list it has.
    QCoro::Task<> publishRecents() {
        try {
            q->setRecentProjects(co_await services.registry->recentSummaries());
        } catch (const std::exception&) {
        }
    }
    QCoro::Task<> recordRecent(Project value, fs::path file) {
        try {
            co_await services.registry->record(std::move(value), std::move(file));
        } catch (const std::exception&) {
        }
        co_await publishRecents();
    }

    // One save attempt; false when it was tried and failed.
    QCoro::Task<bool> saveOnce() {
        if (!project || !fileURL) co_return true;
        setSaving(true);
        const bool allowDecrease = nextSaveAllowsDecrease;
        nextSaveAllowsDecrease = false;
        const std::shared_ptr<const Project> value = project;
        const fs::path file = *fileURL;
        try {
            co_await services.io->save(*value, file, allowDecrease);
        } catch (...) {
            // The guard was off for this attempt, so the refusal was not the guard's: the permission
            // stays for the next attempt, or nothing that follows a deletion could ever be saved.
            if (allowDecrease) nextSaveAllowsDecrease = true;
            q->setLastError(ProjectStoreError::fromCurrentException(ErrorKind::saveFailed));
            setSaving(false);
            co_return false;
        }
        q->setDirty(false);
        setLastSavedAt(Clock::now());
        q->setLastError(std::nullopt);
        setSaving(false);
        co_return true;
    }
};

ProjectStore::ProjectStore(ProjectStoreServices services, QObject* parent)
    : QObject(parent), d_(std::make_unique<State>()) {
    d_->q = this;
    d_->services = std::move(services);
}

ProjectStore::~ProjectStore() = default;

// Observed state.

const Project* ProjectStore::project() const { return d_->project.get(); }
void ProjectStore::setProject(std::optional<Project> project) {
    d_->assignProject(project ? std::make_shared<const Project>(std::move(*project)) : nullptr);
}

const std::optional<fs::path>& ProjectStore::fileURL() const { return d_->fileURL; }
void ProjectStore::setFileURL(std::optional<fs::path> url) {
    assignNotifying(this, d_->fileURL, std::move(url), &ProjectStore::fileURLChanged);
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
void ProjectStore::setRecentProjects(std::vector<ProjectSummary> rows) {
    assignNotifying(this, d_->recentProjects, std::move(rows), &ProjectStore::recentProjectsChanged);
}

ProjectStoreServices::FileIO& ProjectStore::io() const { return *d_->services.io; }
ProjectStoreServices::Registry& ProjectStore::registry() const { return *d_->services.registry; }
ProjectStoreServices::Backups& ProjectStore::backups() const { return *d_->services.backups; }
ProjectStoreServices::MediaRoots& ProjectStore::approvedMediaRoots() const { return *d_->services.approvedMediaRoots; }

// Opening, saving, closing.

QCoro::Task<> ProjectStore::open(fs::path file) {
    setLastError(std::nullopt);
    Project loaded;
    try {
        loaded = co_await d_->services.io->load(file);
    } catch (...) {
        setLastError(ProjectStoreError::fromCurrentException(ErrorKind::openFailed));
        clearStatusMessage();
        co_return;
    }
    d_->beginSession();
    d_->assignProject(std::make_shared<const Project>(std::move(loaded)));
    setFileURL(file);
    setDirty(false);
    d_->setLastSavedAt(std::nullopt);
    installSaver();
    if (migrateLegacyReviewedFlags()) {
        setDirty(true);
        d_->scheduleSave();
        setStatusMessage(QStringLiteral("Migrated reviewed flags on legacy clips."));
    } else {
        clearStatusMessage();
    }
    co_await d_->recordRecent(*d_->project, file);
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
    if (d_->saver) co_await d_->saver->flush();
    if (d_->isDirty) co_await d_->saveOnce();
}

QCoro::Task<> ProjectStore::close() {
    if (d_->saver) co_await d_->saver->flush();
    // Edits that could not be written stay open with the error shown rather than vanish.
    if (d_->isDirty) {
        const bool saved = co_await d_->saveOnce();
        if (!saved) co_return;
    }
    d_->saver.reset();
    d_->beginSession();
    d_->assignProject(nullptr);
    setFileURL(std::nullopt);
    setDirty(false);
    clearStatusMessage();
    setLastError(std::nullopt);
}

QCoro::Task<> ProjectStore::backupNow() {
    if (!d_->project) co_return;
    const Project value = *d_->project;
    try {
        const fs::path written = co_await d_->services.backups->writeBackup(value);
        setStatusMessage(QStringLiteral("Backup written: ") + QString::fromStdString(written.filename().string()));
    } catch (...) {
        setLastError(ProjectStoreError::fromCurrentException(ErrorKind::backupFailed));
    }
}

QCoro::Task<> ProjectStore::adoptNewProject(Project project, fs::path file) {
    co_await d_->services.io->save(project, file, false);
    project.filePath = file.string();
    project.schemaVersion = Project::kCurrentSchemaVersion;
    d_->beginSession();
    d_->assignProject(std::make_shared<const Project>(std::move(project)));
    setFileURL(file);
    setDirty(false);
    // The first write is the project's creation: one instant for createdAt and the last save.
    d_->setLastSavedAt(d_->project->createdAt);
    installSaver();
    co_await d_->recordRecent(*d_->project, file);
}

QCoro::Task<bool> ProjectStore::createProject(Project project, fs::path file, bool importOnLoad) {
    setLastError(std::nullopt);
    try {
        co_await adoptNewProject(std::move(project), std::move(file));
    } catch (...) {
        setLastError(ProjectStoreError::fromCurrentException(ErrorKind::createFailed));
        co_return false;
    }
    clearStatusMessage();
    setPendingImportOnLoad(importOnLoad);
    co_return true;
}

QCoro::Task<> ProjectStore::refreshRecentProjects() { co_await d_->publishRecents(); }

QCoro::Task<> ProjectStore::forgetRecentProject(std::string filePath) {
    try {
        co_await d_->services.registry->forget(std::move(filePath));
    } catch (const std::exception&) {
    }
    co_await d_->publishRecents();
}

QCoro::Task<> ProjectStore::refreshMetadata(QString statusPrefix) {
    if (!d_->project) co_return;
    QPointer<ProjectStore> self(this);
    const std::uint64_t session = d_->session;
    const fs::path cacheFolder = fs::path(d_->project->filePath).parent_path() / ".qvdorvik-cache";
    std::error_code ignored;
    fs::create_directories(cacheFolder, ignored);

    struct Pending {
        std::string id;
        fs::path source;
    };
    std::vector<Pending> pending;
    for (const VideoItem& clip : d_->project->videos) {
        if (clip.durationSeconds == 0) pending.push_back({clip.id, fs::path(clip.sourcePath)});
    }
    const std::size_t total = pending.size();
    if (total == 0) co_return;
    auto bound = [&] { return self && self->d_->session == session && self->d_->project; };

    auto* probe = d_->services.metadataProbe.get();
    auto* detection = d_->services.logFormatDetection.get();
    for (std::size_t i = 0; i < total; ++i) {
        if (!bound()) co_return;
        setStatusMessage(statusPrefix + QStringLiteral("  \u00B7  reading metadata %1/%2\u2026").arg(i + 1).arg(total));
        const Pending& clip = pending[i];
        // The probe and the detectors report what they cannot read as missing facts, never as errors;
        // anything they throw all the same counts as nothing found.
        ProjectStoreServices::MetadataProbe::Outcome outcome;
        outcome.videoId = clip.id;
        ProjectStoreServices::LogFormatDetection::Guess guess{DetectedLogFormat::unknown, 0.0};
        try {
            if (probe) outcome = co_await probe->process(clip.id, clip.source, cacheFolder);
        } catch (const std::exception&) {
        }
        try {
            if (detection) guess = co_await detection->detect(clip.source);
        } catch (const std::exception&) {
        }
        if (!bound()) continue;
        d_->commit([&](Project& p, TimePoint) {
            p.videos.editById(outcome.videoId, [&](VideoItem& c) {
                c.durationSeconds = outcome.durationSeconds;
                c.width = outcome.width;
                c.height = outcome.height;
                c.fps = outcome.fps;
                c.codec = outcome.codec;
                c.audioCodec = outcome.audioCodec;
                c.bitRateBps = outcome.bitRateBps;
                c.thumbnailPath = outcome.thumbnailRelativePath;
                c.detectedLogFormat = guess.first;
                c.detectedLogConfidence = guess.second;
            });
        });
    }
    if (!bound()) co_return;
    setStatusMessage(statusPrefix + QStringLiteral("  \u00B7  ready"));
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

void ProjectStore::recordUndoSnapshot() {
    if (d_->isReplayingHistory || d_->inUndoBatch || !d_->project) return;
    d_->undoStack.push_back(d_->project);
    while (d_->undoStack.size() > std::size_t(kUndoLimit)) d_->undoStack.pop_front();
    d_->redoStack.clear();
    emit historyChanged();
}

void ProjectStore::batch(const std::function<void()>& edits) {
    const bool wasInBatch = d_->inUndoBatch;
    recordUndoSnapshot();
    d_->inUndoBatch = true;
    edits();
    d_->inUndoBatch = wasInBatch;
}

void ProjectStore::allowNextSaveDecrease() { d_->nextSaveAllowsDecrease = true; }

void ProjectStore::edit(bool undoable, const std::function<void(Project&)>& change) {
    d_->edit(undoable, [&](Project& p, TimePoint) { change(p); });
}

// Clip edits.

void ProjectStore::setRating(const std::string& clipId, int64_t rating) {
    d_->edit(true, [&](Project& p, TimePoint now) { clip_edits::setRating(p, clipId, rating, now); });
}
void ProjectStore::toggleFavorite(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint now) { clip_edits::toggleFavorite(p, clipId, now); });
}
void ProjectStore::toggleSelectedForExport(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint now) { clip_edits::toggleSelectedForExport(p, clipId, now); });
}
void ProjectStore::toggleReviewed(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint now) { clip_edits::toggleReviewed(p, clipId, now); });
}
void ProjectStore::toggleRejected(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint) { clip_edits::toggleRejected(p, clipId); });
}
void ProjectStore::toggleSpeechMark(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint) { clip_edits::toggleSpeechMark(p, clipId); });
}
void ProjectStore::setNotes(const std::string& clipId, const std::string& text) {
    d_->edit(false, [&](Project& p, TimePoint) { clip_edits::setNotes(p, clipId, text); });
}
void ProjectStore::addTag(const std::string& clipId, const std::string& tag) {
    const std::string bare = text::trimmed(tag);
    if (bare.empty()) return;
    d_->edit(false, [&](Project& p, TimePoint) { clip_edits::addTag(p, clipId, bare); });
}
void ProjectStore::removeTag(const std::string& clipId, const std::string& tag) {
    d_->edit(false, [&](Project& p, TimePoint) { clip_edits::removeTag(p, clipId, tag); });
}
void ProjectStore::setManualRotation(const std::string& clipId, std::optional<int64_t> degrees) {
    d_->edit(false, [&](Project& p, TimePoint) { clip_edits::setManualRotation(p, clipId, degrees); });
}
void ProjectStore::setColorAdjustment(const std::string& clipId, const std::optional<ColorAdjustment>& grade) {
    d_->edit(true, [&](Project& p, TimePoint) { clip_edits::setColorAdjustment(p, clipId, grade); });
}
void ProjectStore::applyColorAdjustmentToVideos(const std::vector<std::string>& clipIds,
                                                const std::optional<ColorAdjustment>& grade) {
    if (clipIds.empty()) return;
    batch([&] { d_->edit(true, [&](Project& p, TimePoint) { clip_edits::applyColorAdjustment(p, clipIds, grade); }); });
}
void ProjectStore::dismissLogSuggestion(const std::string& clipId) {
    d_->edit(true, [&](Project& p, TimePoint) { clip_edits::dismissLogSuggestion(p, clipId); });
}
void ProjectStore::applyDetectedLogFormat(const std::string& clipId, DetectedLogFormat format, double confidence) {
    d_->edit(false, [&](Project& p, TimePoint) { clip_edits::applyDetectedLogFormat(p, clipId, format, confidence); });
}
void ProjectStore::markLogFormatBackfillCompleted() {
    d_->edit(false, [&](Project& p, TimePoint) { p.logFormatBackfillCompleted = true; });
}
int ProjectStore::markVideosSelected(const std::vector<std::string>& clipIds) {
    int changed = 0;
    d_->commit([&](Project& p, TimePoint now) { changed = clip_edits::markVideosSelected(p, clipIds, now); });
    return changed;
}
int ProjectStore::clearVideoSelects(const std::vector<std::string>& clipIds) {
    int changed = 0;
    d_->commit([&](Project& p, TimePoint) { changed = clip_edits::clearVideoSelects(p, clipIds); });
    return changed;
}

// Subclip edits.

std::optional<Subclip> ProjectStore::addSubclip(const std::string& clipId, double inSeconds, double outSeconds) {
    std::optional<Subclip> added;
    d_->commit([&](Project& p, TimePoint now) { added = subclip_edits::addSubclip(p, clipId, inSeconds, outSeconds, now); });
    return added;
}
void ProjectStore::setSubclipRange(const std::string& clipId, const std::string& subclipId, double inSeconds,
                                   double outSeconds) {
    d_->commit([&](Project& p, TimePoint now) {
        subclip_edits::setRange(p, clipId, subclipId, inSeconds, outSeconds, now);
    });
}
void ProjectStore::renameSubclip(const std::string& clipId, const std::string& subclipId,
                                 const std::optional<std::string>& label) {
    d_->commit([&](Project& p, TimePoint) { subclip_edits::rename(p, clipId, subclipId, label); });
}
void ProjectStore::setSubclipRating(const std::string& clipId, const std::string& subclipId, int64_t rating) {
    d_->edit(true, [&](Project& p, TimePoint now) { subclip_edits::setRating(p, clipId, subclipId, rating, now); });
}
void ProjectStore::toggleSubclipFavorite(const std::string& clipId, const std::string& subclipId) {
    d_->edit(true, [&](Project& p, TimePoint now) { subclip_edits::toggleFavorite(p, clipId, subclipId, now); });
}
void ProjectStore::toggleSubclipSelected(const std::string& clipId, const std::string& subclipId) {
    d_->edit(true, [&](Project& p, TimePoint now) { subclip_edits::toggleSelected(p, clipId, subclipId, now); });
}
int ProjectStore::markSubclipsSelected(const std::vector<SubclipRef>& refs) {
    int changed = 0;
    d_->commit([&](Project& p, TimePoint now) { changed = subclip_edits::markSelected(p, refs, now); });
    return changed;
}
int ProjectStore::clearSubclipSelects(const std::vector<SubclipRef>& refs) {
    int changed = 0;
    d_->commit([&](Project& p, TimePoint) { changed = subclip_edits::clearSelects(p, refs); });
    return changed;
}
void ProjectStore::deleteSubclip(const std::string& clipId, const std::string& subclipId) {
    allowNextSaveDecrease();
    d_->edit(true, [&](Project& p, TimePoint) { subclip_edits::remove(p, clipId, subclipId); });
}
void ProjectStore::deleteSubclips(const std::vector<SubclipRef>& refs) {
    if (refs.empty()) return;
    allowNextSaveDecrease();
    d_->edit(true, [&](Project& p, TimePoint) { subclip_edits::remove(p, refs); });
}

}  // namespace dorvik
