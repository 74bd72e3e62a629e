/*
 * Packs the arguments of each file call into a closure and queues it on the one serial executor,
 * where ProjectFile does the work. Loads, saves and the guard check share memo_ without a lock
 * because only these closures touch it. The wait notice is set outside that queue, so noticeLock_
 * guards it.
 */
#include "store/ProjectFileIO.h"

namespace dorvik {

QCoro::Task<Project> ProjectFileIO::load(std::filesystem::path file) {
    return executor_.run([this, file = std::move(file)] { return ProjectFile::load(file, memo_); });
}

QCoro::Task<LoadedProject> ProjectFileIO::loadWithRepairs(std::filesystem::path file) {
    return executor_.run([this, file = std::move(file)] { return ProjectFile::loadWithRepairs(file, memo_); });
}

QCoro::Task<> ProjectFileIO::save(Project project, std::filesystem::path file, bool allowDecrease) {
    return saveInFolder(std::move(project), std::move(file), allowDecrease, OpenFolder());
}

QCoro::Task<> ProjectFileIO::saveInFolder(Project project, std::filesystem::path file, bool allowDecrease,
                                          OpenFolder folder) {
    TurnFileLimits turn;
    {
        // Copied under the lock when the save is requested: a later tellTurnWaits does not change
        // this save, and the notice runs without noticeLock_ held. The path is copied here too,
        // before the closure below moves it away.
        const std::lock_guard guard(noticeLock_);
        if (turnWaits_)
            turn.onWait = [notice = turnWaits_, file](const std::optional<TurnWait>& wait) { notice(file, wait); };
    }
    return executor_.run([this, project = std::move(project), file = std::move(file), allowDecrease, turn,
                          folder = std::move(folder)] {
        ProjectFile::saveUnlessChangedElsewhere(project, file, allowDecrease, memo_, keptAsideFolder_, turn, folder);
    });
}

void ProjectFileIO::tellTurnWaits(TurnWaitNotice notice) {
    const std::lock_guard guard(noticeLock_);
    turnWaits_ = std::move(notice);
}

QCoro::Task<std::filesystem::path> ProjectFileIO::importLegacyProject(std::filesystem::path source,
                                                                       std::filesystem::path destination) {
    // Takes no memo_, so an import leaves what the guard remembers untouched, yet it still waits
    // its turn behind queued loads and saves.
    return executor_.run([source = std::move(source), destination = std::move(destination)] {
        return ProjectFile::importLegacyProject(source, destination);
    });
}

QCoro::Task<> ProjectFileIO::checkDiskGuard(Project project, std::filesystem::path file) {
    return executor_.run([this, project = std::move(project), file = std::move(file)] {
        ProjectFile::checkDiskGuard(project, file, memo_);
    });
}

}  // namespace dorvik
