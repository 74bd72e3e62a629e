#pragma once
// The one observable store of the open project. Every screen reads the project from it and
// changes it only through its edit protocol: snapshot for undo when undoable, copy, change,
// stamp updatedAt, assign (observers hear only real changes), mark dirty, schedule a save.
#include "store/ProjectStoreError.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

struct Project;
struct Subclip;
struct ColorAdjustment;
struct ProjectSummary;
enum class DetectedLogFormat;

class ProjectStore : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;
    using SubclipRef = std::pair<std::string, std::string>;  // clip id, subclip id

    static constexpr int kUndoLimit = 50;

    explicit ProjectStore(ProjectStoreServices services, QObject* parent = nullptr);
    ~ProjectStore() override;

    // Observed state. Setters notify only when the value differs; lastError notifies on every
    // assignment.
    const Project* project() const;  // null when no project is open
    void setProject(std::optional<Project> project);
    const std::optional<std::filesystem::path>& fileURL() const;
    void setFileURL(std::optional<std::filesystem::path> url);
    bool isDirty() const;
    void setDirty(bool dirty);
    bool isSaving() const;
    const std::optional<TimePoint>& lastSavedAt() const;
    const std::optional<ProjectStoreError>& lastError() const;
    void setLastError(std::optional<ProjectStoreError> error);
    const std::optional<QString>& statusMessage() const;
    void setStatusMessage(std::optional<QString> text);
    void clearStatusMessage();
    bool pendingImportOnLoad() const;
    void setPendingImportOnLoad(bool pending);
    const std::vector<ProjectSummary>& recentProjects() const;
    void setRecentProjects(std::vector<ProjectSummary> rows);

    // The services, for the screens that use them directly (the new-project form, imports, runs).
    ProjectStoreServices::FileIO& io() const;
    ProjectStoreServices::Registry& registry() const;
    ProjectStoreServices::Backups& backups() const;
    ProjectStoreServices::MediaRoots& approvedMediaRoots() const;

    // Opening, saving and closing. Failures go to lastError; none throws.
    QCoro::Task<> open(std::filesystem::path file);
    QCoro::Task<> save();
    QCoro::Task<> flushAndSave();
    QCoro::Task<> close();
    QCoro::Task<> backupNow();
    // Writes a new project's first file (the guard stays on), makes it the open project with a fresh
    // history and saver, and records it among the recent projects. Throws what the write throws; the
    // open project stays as it was then.
    QCoro::Task<> adoptNewProject(Project project, std::filesystem::path file);
    // adoptNewProject for the new-project form; with `importOnLoad` the workspace opens the import sheet
    // once it shows the project. Returns false, with lastError set to createFailed, when the file cannot
    // be written.
    QCoro::Task<bool> createProject(Project project, std::filesystem::path file, bool importOnLoad = false);
    QCoro::Task<> refreshRecentProjects();
    QCoro::Task<> forgetRecentProject(std::string filePath);
    // Reads the media facts, thumbnail and log format of every clip that has none yet, showing its
    // progress after `statusPrefix`. Stops when the project it started for is closed or replaced.
    QCoro::Task<> refreshMetadata(QString statusPrefix);
    // Makes a fresh debounced saver for the open project.
    void installSaver();
    // Marks touched clips of files from before the reviewed flag reviewed; true when any changed.
    bool migrateLegacyReviewedFlags();

    // History.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    std::size_t undoDepth() const;
    std::size_t redoDepth() const;
    void recordUndoSnapshot();
    // Runs the edits of a multi-selection under one undo snapshot.
    void batch(const std::function<void()>& edits);
    // Lets the next save write fewer clips or subclips than the file on disk holds.
    void allowNextSaveDecrease();

    // The edit protocol for edits made outside the store (grading, the import commit, export
    // records, derivatives, transcripts, the log-format back-fill).
    void edit(bool undoable, const std::function<void(Project&)>& change);

    // Clip edits.
    void setRating(const std::string& clipId, int64_t rating);
    void toggleFavorite(const std::string& clipId);
    void toggleSelectedForExport(const std::string& clipId);
    void toggleReviewed(const std::string& clipId);
    void toggleRejected(const std::string& clipId);
    void toggleSpeechMark(const std::string& clipId);
    void setNotes(const std::string& clipId, const std::string& text);
    void addTag(const std::string& clipId, const std::string& tag);
    void removeTag(const std::string& clipId, const std::string& tag);
    void setManualRotation(const std::string& clipId, std::optional<int64_t> degrees);
    void setColorAdjustment(const std::string& clipId, const std::optional<ColorAdjustment>& grade);
    void applyColorAdjustmentToVideos(const std::vector<std::string>& clipIds,
                                      const std::optional<ColorAdjustment>& grade);
    void dismissLogSuggestion(const std::string& clipId);
    void applyDetectedLogFormat(const std::string& clipId, DetectedLogFormat format, double confidence);
    void markLogFormatBackfillCompleted();
    int markVideosSelected(const std::vector<std::string>& clipIds);
    int clearVideoSelects(const std::vector<std::string>& clipIds);

    // Subclip edits.
    std::optional<Subclip> addSubclip(const std::string& clipId, double inSeconds, double outSeconds);
    void setSubclipRange(const std::string& clipId, const std::string& subclipId, double inSeconds, double outSeconds);
    void renameSubclip(const std::string& clipId, const std::string& subclipId, const std::optional<std::string>& label);
    void setSubclipRating(const std::string& clipId, const std::string& subclipId, int64_t rating);
    void toggleSubclipFavorite(const std::string& clipId, const std::string& subclipId);
    void toggleSubclipSelected(const std::string& clipId, const std::string& subclipId);
    int markSubclipsSelected(const std::vector<SubclipRef>& refs);
    int clearSubclipSelects(const std::vector<SubclipRef>& refs);
    void deleteSubclip(const std::string& clipId, const std::string& subclipId);
    void deleteSubclips(const std::vector<SubclipRef>& refs);

signals:
    void projectChanged();
    void fileURLChanged();
    void isDirtyChanged();
    void isSavingChanged();
    void lastSavedAtChanged();
    void lastErrorChanged();
    void statusMessageChanged();
    void recentProjectsChanged();
    void pendingImportOnLoadChanged();
    // The undo or redo stack changed (menus enable Undo and Redo from canUndo and canRedo).
    void historyChanged();

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace dorvik
