#include "store/ProjectStore.h"

#include <deque>

namespace dorvik {

struct ProjectStore::State {
    ProjectStoreServices services;
    std::shared_ptr<const Project> project;
    std::optional<std::filesystem::path> fileURL;
    bool isDirty = false;
    bool isSaving = false;
    std::optional<TimePoint> lastSavedAt;
    std::optional<ProjectStoreError> lastError;
    std::optional<QString> statusMessage;
    bool pendingImportOnLoad = false;
    std::unique_ptr<ProjectStoreServices::Saver> saver;
    bool nextSaveAllowsDecrease = false;
    std::deque<std::shared_ptr<const Project>> undoStack;
    std::deque<std::shared_ptr<const Project>> redoStack;
    bool inUndoBatch = false;
    bool isReplayingHistory = false;
};

namespace {

template <typename T, typename Signal>
void assignNotifying(ProjectStore* store, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(store->*signal)();
}

}  // namespace

ProjectStore::ProjectStore(ProjectStoreServices services, QObject* parent)
    : QObject(parent), d_(std::make_unique<State>()) {
    d_->services = std::move(services);
}

ProjectStore::~ProjectStore() = default;

const Project* ProjectStore::project() const { return d_->project.get(); }

const std::optional<std::filesystem::path>& ProjectStore::fileURL() const { return d_->fileURL; }
void ProjectStore::setFileURL(std::optional<std::filesystem::path> url) {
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

ProjectStoreServices::FileIO& ProjectStore::io() const { return *d_->services.io; }
ProjectStoreServices::Registry& ProjectStore::registry() const { return *d_->services.registry; }
ProjectStoreServices::Backups& ProjectStore::backups() const { return *d_->services.backups; }
ProjectStoreServices::MediaRoots& ProjectStore::approvedMediaRoots() const { return *d_->services.approvedMediaRoots; }

QCoro::Task<> ProjectStore::open(std::filesystem::path) { co_return; }
QCoro::Task<> ProjectStore::save() { co_return; }
QCoro::Task<> ProjectStore::flushAndSave() { co_return; }
QCoro::Task<> ProjectStore::close() { co_return; }
QCoro::Task<> ProjectStore::backupNow() { co_return; }
QCoro::Task<> ProjectStore::importSelloSelects(std::filesystem::path, std::filesystem::path) { co_return; }
QCoro::Task<> ProjectStore::importLegacyProject(std::filesystem::path, std::filesystem::path) { co_return; }
QCoro::Task<> ProjectStore::refreshRecentProjects() { co_return; }
QCoro::Task<> ProjectStore::forgetRecentProject(std::string) { co_return; }

void ProjectStore::undo() {}
void ProjectStore::redo() {}
bool ProjectStore::canUndo() const { return !d_->undoStack.empty(); }
bool ProjectStore::canRedo() const { return !d_->redoStack.empty(); }
std::size_t ProjectStore::undoDepth() const { return d_->undoStack.size(); }
std::size_t ProjectStore::redoDepth() const { return d_->redoStack.size(); }
void ProjectStore::recordUndoSnapshot() {}
void ProjectStore::batch(const std::function<void()>& edits) {
    const bool wasInBatch = d_->inUndoBatch;
    recordUndoSnapshot();
    d_->inUndoBatch = true;
    edits();
    d_->inUndoBatch = wasInBatch;
}
void ProjectStore::allowNextSaveDecrease() { d_->nextSaveAllowsDecrease = true; }
void ProjectStore::edit(bool, const std::function<void(Project&)>&) {}

void ProjectStore::setRating(const std::string&, int) {}
void ProjectStore::toggleFavorite(const std::string&) {}
void ProjectStore::toggleSelectedForExport(const std::string&) {}
void ProjectStore::toggleReviewed(const std::string&) {}
void ProjectStore::toggleRejected(const std::string&) {}
void ProjectStore::toggleSpeechMark(const std::string&) {}
void ProjectStore::setNotes(const std::string&, const std::string&) {}
void ProjectStore::addTag(const std::string&, const std::string&) {}
void ProjectStore::removeTag(const std::string&, const std::string&) {}
void ProjectStore::setManualRotation(const std::string&, std::optional<int>) {}
void ProjectStore::setColorAdjustment(const std::string&, const std::optional<ColorAdjustment>&) {}
void ProjectStore::applyColorAdjustmentToVideos(const std::vector<std::string>&, const std::optional<ColorAdjustment>&) {}
void ProjectStore::dismissLogSuggestion(const std::string&) {}
void ProjectStore::markLogFormatBackfillCompleted() {}
int ProjectStore::markVideosSelected(const std::vector<std::string>&) { return 0; }
int ProjectStore::clearVideoSelects(const std::vector<std::string>&) { return 0; }

void ProjectStore::setSubclipRange(const std::string&, const std::string&, double, double) {}
void ProjectStore::renameSubclip(const std::string&, const std::string&, const std::optional<std::string>&) {}
void ProjectStore::setSubclipRating(const std::string&, const std::string&, int) {}
void ProjectStore::toggleSubclipFavorite(const std::string&, const std::string&) {}
void ProjectStore::toggleSubclipSelected(const std::string&, const std::string&) {}
int ProjectStore::markSubclipsSelected(const std::vector<SubclipRef>&) { return 0; }
int ProjectStore::clearSubclipSelects(const std::vector<SubclipRef>&) { return 0; }
void ProjectStore::deleteSubclip(const std::string&, const std::string&) {}
void ProjectStore::deleteSubclips(const std::vector<SubclipRef>&) {}

}  // namespace dorvik
