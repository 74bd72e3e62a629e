#pragma once
// Timestamped copies of the open project beside its file, of which only the three newest of each
// project survive. Backups are taken before long runs (import, export, reframe, transcription), never
// by a save. An actor: calls run one at a time on its own thread, write and pruning together.
#include "model/Iso8601Date.h"
#include "platform/SerialExecutor.h"
#include "platform/base/KindedError.h"
#include "store/ProjectStoreServices.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvik {

struct Project;

class BackupService : public ProjectStoreServices::Backups {
public:
    // A backup could not be encoded or written; earlier backups are untouched.
    enum class BackupErrorKind { writeFailed };
    class BackupError : public KindedError<BackupErrorKind> {
    public:
        BackupError(std::filesystem::path location, std::string underlying);
        const std::filesystem::path& location() const { return location_; }
        const std::string& underlying() const { return underlying_; }

    private:
        std::filesystem::path location_;
        std::string underlying_;
    };

    static constexpr int kKeptBackups = 3;

    // `now` gives the time a backup is named after (tests fix it).
    explicit BackupService(std::function<Date()> now = [] { return std::chrono::system_clock::now(); });

    // Writes the project, encoded as its file is, to "<stem>.<UTC time, ':' as '-'>.qvdorvik.bak" in the
    // project file's folder, then prunes that project's backups to the three newest. Returns the backup's
    // location; throws BackupError. Pruning never fails the call.
    QCoro::Task<std::filesystem::path> writeBackup(Project project) override;
    // As writeBackup, written through `folder`, the project's folder as it was opened; refused (BackupError) while the
    // project's path no longer names it.
    QCoro::Task<std::filesystem::path> writeBackupInFolder(Project project, OpenFolder folder) override;

    // "Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak" for the stem "Interview"; for a stem too long for that to fit
    // in a file name, the shortened form of fitted_name::withSuffix, which tells the whole stem by its tag.
    static std::string backupFileName(std::string_view stem, Date time);

    // Whether a file name is a backup of the project with this stem: stem, ".", a backup timestamp, and
    // ".qvdorvik.bak" (or the older ".quivane.bak"), or the shortened form of that which backupFileName gives a long
    // stem. The timestamp rule keeps "Shoot" from claiming the backups of "Shoot.day2" in the same folder, and the tag
    // of the whole stem a long stem from claiming those of another that starts alike.
    static bool isBackupOf(std::string_view fileName, std::string_view stem);

    // Keeps the three newest backups of the stem directly inside the folder, by modification date, and
    // deletes the rest. Hidden files are never touched. Never fails.
    static void pruneBackups(std::string_view stem, const std::filesystem::path& folder);

private:
    std::function<Date()> now_;
    SerialExecutor executor_{"BackupService"};  // last: stops before the state above goes away
};

}  // namespace dorvik
