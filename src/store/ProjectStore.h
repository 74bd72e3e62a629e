#pragma once
// The one observable store of the open project. Every screen reads the project from it and
// changes it only by applying edits (ProjectEdit) through its edit protocol: snapshot for undo when
// undoable, copy, change, stamp updatedAt, assign (observers hear only real changes), mark dirty,
// schedule a save.
#include "store/ProjectBinding.h"
#include "store/ProjectEdit.h"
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
#include <type_traits>
#include <vector>

namespace dorvik {

struct Project;
struct ProjectSummary;

class ProjectStore : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;

    static constexpr int kUndoLimit = 50;

    explicit ProjectStore(ProjectStoreServices services, QObject* parent = nullptr);
    ~ProjectStore() override;

    // Observed state. Setters notify only when the value differs; lastError notifies on every
    // assignment.
    const Project* project() const;  // null when no project is open
    const std::optional<std::filesystem::path>& filePath() const;
    // The open project's folder, held since the project was opened (or made): its saves, backups and own folders
    // ("selects", "reframes") go into this folder alone, and only while its path still names it. Empty when no
    // project is open or its folder could not be opened.
    const OpenFolder& projectFolder() const;
    bool isDirty() const;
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
    // While opening, saving or closing the project has waited a moment for its turn: whom it waits for
    // (turnWaitText); none otherwise.
    const std::optional<QString>& turnWait() const;

    // The services, for the screens that use them directly (the new-project form, imports, runs).
    ProjectStoreServices::FileIO& io() const;
    ProjectStoreServices::Registry& registry() const;
    ProjectStoreServices::Backups& backups() const;
    ProjectStoreServices::MediaRoots& approvedMediaRoots() const;

    // Which opens mark touched clips reviewed (migrateLegacyReviewedFlags): a file whose schema is older than the
    // current one may come from before the flag existed, while a file of the current schema keeps its flags as saved;
    // a legacy project converted just now is migrated whatever version its new file declares.
    enum class ReviewedFlags { byFileSchema, legacyProject };

    // Opening, saving and closing. Failures go to lastError; none throws.
    QCoro::Task<> open(std::filesystem::path file, ReviewedFlags reviewed = ReviewedFlags::byFileSchema);
    QCoro::Task<> save();
    QCoro::Task<> flushAndSave();
    // Saves pending edits first; a project whose save fails stays open, unless its edits went to a copy (the file
    // changed elsewhere, or could not be written), which the error reported names.
    QCoro::Task<> close();
    // The copy that holds the edits the last save could not write into the project file; none after a save that
    // landed. Each copy is reported once in lastError; later saves into it only say so in the status line.
    const std::optional<std::filesystem::path>& editsKeptIn() const;
    // Whether the open project's place refused writes when it was opened: nothing is saved merely for opening it.
    bool placeIsReadOnly() const;
    // Whether the clip still points at a file the open found not to be its own: a copied clip of a moved or copied
    // project that kept its stored path because neither the file there nor the one at its place in the project's own
    // media folder matched what the project recorded (own_media_folder::repointMovedClips). Nothing plays, exports or
    // hands off that file for it. Consumers take a clip's files from ClipFileResolver, which asks this.
    bool pointsAtForeignFile(const std::string& clipId, const std::string& sourcePath) const;
    // The failure of this backup, also assigned to lastError; none when it was written or no project is
    // open. Callers that report the backup themselves go by this, not by lastError, which may be older.
    QCoro::Task<std::optional<ProjectStoreError>> backupNow();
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
    // Makes a fresh debounced saver for the open project.
    void installSaver();
    // Marks touched clips reviewed, for files from before the reviewed flag; true when any changed.
    bool migrateLegacyReviewedFlags();

    // Grows whenever the open project is replaced or closed: work bound to one project compares it to
    // know when to stop.
    std::uint64_t session() const;
    // The open project as a long run binds to it (ProjectBinding::stillOpen); bound to nothing without one.
    ProjectBinding binding();

    // Edits. An edit that is a no-op does nothing at all; without a project nothing happens and the
    // result is a default value.
    template <class Result>
    Result apply(const ProjectEdit<Result>& edit) {
        if (edit.isNoOp()) return Result();
        if constexpr (std::is_void_v<Result>) {
            applyChange(edit.undoable, edit.removesContent, edit.change);
        } else {
            Result result{};
            applyChange(edit.undoable, edit.removesContent,
                        [&](Project& p, TimePoint now) { result = edit.change(p, now); });
            return result;
        }
    }
    // The edits of a multi-selection, each through the whole protocol, under one undo snapshot.
    void apply(const ProjectEditBatch& batch);

    // History.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    std::size_t undoDepth() const;
    std::size_t redoDepth() const;

signals:
    void projectChanged();
    void filePathChanged();
    void isDirtyChanged();
    void isSavingChanged();
    void lastSavedAtChanged();
    void lastErrorChanged();
    void statusMessageChanged();
    void recentProjectsChanged();
    void pendingImportOnLoadChanged();
    void turnWaitChanged();
    // The undo or redo stack changed (menus enable Undo and Redo from canUndo and canRedo).
    void historyChanged();

protected:
    // Placing a state directly, for tests (a test subclass makes these public) and for the store's own steps.
    void setProject(std::optional<Project> project);
    void setFilePath(std::optional<std::filesystem::path> path);
    void setDirty(bool dirty);
    void setRecentProjects(std::vector<ProjectSummary> rows);

private:
    void applyChange(bool undoable, bool removesContent, const std::function<void(Project&, TimePoint)>& change);

    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace dorvik
