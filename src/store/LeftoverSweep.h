#pragma once
// What a run that was killed leaves behind: the hidden temporary files of unfinished writes in the project's
// folder and the folders it writes (media, selects, reframes, the cache folder). Opening a project removes
// them when the process that wrote them is gone, and logs each file removed. Only names of the application's own
// temporary shapes (temporary_name::writerOf: the writing process and a UUID), only regular files (never a link, a
// folder or a device), and no folder reached through a link. Names of earlier shapes that a user's own file could
// also have (any digits for a process, any six letters) are kept.
#include "store/ProjectLock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::leftover_sweep {

// How far a sweep may reach: the files of processes of this machine that have ended; while an instance of another
// machine may have the project open (its process ids mean nothing here), only those of them last modified before
// `modifiedBefore`, by the clock of the project's file system; nothing at all when `sweeps` is off.
struct Reach {
    bool sweeps = true;
    std::optional<std::int64_t> modifiedBefore;

    static Reach goneProcesses() { return {}; }
    static Reach nothing() { return {false, std::nullopt}; }
    static Reach modifiedBeforeTime(std::int64_t seconds) { return {true, seconds}; }
    friend bool operator==(const Reach&, const Reach&) = default;
};

// How far a sweep may reach, from the project's lock as it was found before this instance recorded itself. What an
// instance of another machine writes is younger than its opening of the project, so with records of other machines
// (asked about or not) the sweep keeps to what is older than the first of those openings; nothing when one of the
// records does not tell it.
Reach reachFor(const ProjectLockInspection& found);

struct Leftover {
    std::filesystem::path path;
    std::uint64_t bytes = 0;
};

// The folders swept, relative to the project's folder ("" for the folder itself); each clip's filmstrip folder
// in the cache is among them.
std::vector<std::filesystem::path> folders(const std::vector<std::string>& clipIds);

// Removes the leftovers of the project at `projectFile` and returns what was removed. Never throws; a folder
// that is missing or cannot be read is skipped. Blocking: off the GUI thread.
std::vector<Leftover> sweep(const std::filesystem::path& projectFile, const std::vector<std::string>& clipIds,
                            Reach reach);

// Removes the leftovers of processes of this machine that have ended from the open folder `folder` (named
// `shown` in the paths returned): a run's own output folder outside the project, which no project's sweep reaches.
// Such a folder may be on a drive that another machine writes to as well, where a process number means nothing:
// a file changed within `untouchedFor` may be another machine's write under way, and is kept. Never throws.
// Blocking.
std::vector<Leftover> sweepFolder(int folder, const std::filesystem::path& shown, std::chrono::seconds untouchedFor);

// sweep on the worker pool; each removed file is logged.
QCoro::Task<> sweepInBackground(std::filesystem::path projectFile, std::vector<std::string> clipIds, Reach reach);

}  // namespace dorvik::leftover_sweep
