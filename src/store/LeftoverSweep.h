#pragma once
// What a run that was killed leaves behind: the hidden temporary files of unfinished writes in the project's
// folder and the folders it writes (media, selects, reframes, the cache folder). Opening a project removes
// them when their writer has ended, and logs each file removed. Only names of the application's own temporary
// shapes (temporary_name::writerOf: the writer and a UUID), only regular files (never a link, a folder or a device),
// and no folder reached through a link. Names of earlier shapes that a user's own file could also have (any digits
// for a process, any six letters) are kept.
//
// A temporary file is another writer's while that writer may live, whatever times the file carries (a camera
// sidecar waiting for its clip keeps the card's times once it lands): a sweep removes only the files of writers it
// knows to have ended, which are those of this machine. The name tells the writer's machine and boot; a writer of
// another machine sharing the drive is left to that machine's own sweeps.
#include "store/ProjectLock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::leftover_sweep {

// Which names a sweep may judge. Those of the current shape tell their machine, and only this machine's are judged
// (by their process, or as left by an earlier boot). Those of the earlier shape tell a process alone: they are judged
// as this machine's only while no instance of another machine may be writing (`earlierShapes`), and kept otherwise.
struct Reach {
    bool earlierShapes = true;

    static Reach everyShape() { return {true}; }
    static Reach namingTheirMachine() { return {false}; }
    friend bool operator==(const Reach&, const Reach&) = default;
};

// How far a sweep may reach, from the project's lock as it was found before this instance recorded itself: with a
// record of another machine (asked about or not), to the names that tell their machine.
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

// Removes the leftovers of writers of this machine that have ended from the open folder `folder` (named `shown` in
// the paths returned): a run's own output folder outside the project, which no project's sweep reaches. Such a
// folder may be on a drive that other machines write to as well, with no record of them: only names that tell their
// machine are judged, and a file changed within `untouchedFor` is kept too. Never throws. Blocking.
std::vector<Leftover> sweepFolder(int folder, const std::filesystem::path& shown, std::chrono::seconds untouchedFor);

// sweep on the worker pool; each removed file is logged.
QCoro::Task<> sweepInBackground(std::filesystem::path projectFile, std::vector<std::string> clipIds, Reach reach);

}  // namespace dorvik::leftover_sweep
