#pragma once
// The project-file service as an actor: its calls run one at a time on its own worker thread, so a disk
// guard's read and the write after it never interleave with another call of the same instance, and the
// caller's thread stays free. The work itself is ProjectFile's. The one piece of state is the memo of what the
// last load or save left on disk, touched only by the calls: a save never overwrites a file changed elsewhere since
// (it writes a conflict copy instead), and a save over an unchanged file skips the guard's read.
#include "model/ProjectFile.h"
#include "platform/SerialExecutor.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <filesystem>
#include <mutex>

namespace dorvik {

class ProjectFileIO : public ProjectStoreServices::FileIO {
public:
    using LoadError = ProjectLoadError;
    using ImportError = ProjectImportError;
    using SaveError = ProjectSaveError;

    // `keptAsideFolder` takes the copy of edits that a save could not write into the project file, nor beside it
    // (the application's data folder); none: such edits stay in memory only.
    explicit ProjectFileIO(std::filesystem::path keptAsideFolder = {}) : keptAsideFolder_(std::move(keptAsideFolder)) {}

    // Throws LoadError.
    QCoro::Task<Project> load(std::filesystem::path file) override;
    // Throws LoadError.
    QCoro::Task<LoadedProject> loadWithRepairs(std::filesystem::path file) override;
    // Throws SaveError; changedElsewhere when the file changed on disk since this instance last loaded or saved it,
    // writeFailedKeptAside when it could not be written (ProjectFile::saveUnlessChangedElsewhere).
    QCoro::Task<> save(Project project, std::filesystem::path file, bool allowDecrease) override;
    QCoro::Task<> saveInFolder(Project project, std::filesystem::path file, bool allowDecrease,
                               OpenFolder folder) override;
    // Throws ImportError.
    QCoro::Task<std::filesystem::path> importLegacyProject(std::filesystem::path source,
                                                            std::filesystem::path destination) override;
    // Throws SaveError.
    QCoro::Task<> checkDiskGuard(Project project, std::filesystem::path file);
    void tellTurnWaits(TurnWaitNotice notice) override;

    static bool isFileNotFoundError(const std::exception& error) { return ProjectFile::isFileNotFoundError(error); }

private:
    std::filesystem::path keptAsideFolder_;
    std::mutex noticeLock_;
    TurnWaitNotice turnWaits_;
    DiskGuardMemo memo_;  // declared first: outlives the executor's worker
    SerialExecutor executor_{"ProjectFileIO"};
};

}  // namespace dorvik
