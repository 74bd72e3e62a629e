#pragma once
// What the lock file beside an open project, ".<project file name>.lock", says (model/ProjectLockFile holds how it is
// read and written, and the turns taken at it): which instances of which machines have the project open, so that
// another instance asks before it opens the project too. Each instance records itself when it opens the project and
// removes its record when it closes it; the last one removes the file. The records change only in the
// project's turn, so that of two instances opening at once exactly one finds the project free. A record whose process
// is gone (by its process id and start time, or by a restart of its machine since; one that /proc hides from this user
// counts as gone only when no process runs under its id) counts as free and is dropped, and so does one that this
// machine wrote for a project file in another folder (the folder was copied with it).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

// An answer to the question about a record of another machine: the machine and user that chose to open the project
// beside it anyway. It holds for them alone.
struct ProjectLockAnswer {
    std::string machine;
    std::string user;

    friend bool operator==(const ProjectLockAnswer&, const ProjectLockAnswer&) = default;
};

// What a lock file names.
struct ProjectLockHolder {
    std::int64_t pid = 0;
    std::string host;
    std::string user;
    // /etc/machine-id, or the host name where there is none: tells another machine apart.
    std::string machine;
    // The kernel's boot id: a lock from an earlier boot of this machine names a process that is gone.
    std::string boot;
    // The process's start, in clock ticks since boot (/proc/<pid>/stat): a reused process id has another.
    std::uint64_t startTicks = 0;
    // Tells the stores of one process apart; empty in records of older versions.
    std::string token;
    // When the instance recorded itself, in seconds since the epoch by the clock of the file system that holds the
    // project (the lock file's or the turn file's own time then). Older versions bound their sweeps by it. None in
    // records of older versions.
    std::optional<std::int64_t> opened;
    // The folder of the project file the record was written for (ProjectLockFile::placeOf, as this record's machine
    // sees it). None in records of older versions.
    std::optional<std::string> place;
    // For a record of another machine: who was asked about it and opened the project beside it anyway (it crashed
    // there, or its drive was pulled). Those are not asked about it again; anyone else is.
    std::vector<ProjectLockAnswer> answeredBy;

    friend bool operator==(const ProjectLockHolder&, const ProjectLockHolder&) = default;
};

enum class ProjectLockState {
    free,          // no lock, or one that cannot be read as a lock
    stale,         // its process is gone
    ours,          // this process holds it
    answered,      // another machine, whose record this machine's user was asked about already and opened anyway
    otherProcess,  // a running process of this machine
    otherMachine,  // another machine, whose processes cannot be checked from here
};

struct ProjectLockInspection {
    ProjectLockState state = ProjectLockState::free;
    std::optional<ProjectLockHolder> holder;  // for every state but free: the record that decided the state
    // Whether a record of another machine (answered or not) names an instance that may have the project open.
    bool otherMachines = false;
    // Every record of another instance that may have the project open (all but stale ones): what a question about
    // this inspection is asked about.
    std::vector<ProjectLockHolder> open;

    // Whether another running instance may have the project open and nobody was asked about it yet.
    bool heldElsewhere() const {
        return state == ProjectLockState::otherProcess || state == ProjectLockState::otherMachine;
    }
};

namespace project_lock {

// ".<file name>.lock" beside the project file.
std::filesystem::path lockFile(const std::filesystem::path& projectFile);

// This process as a lock names it (without a token).
ProjectLockHolder thisProcess();

// The lock's text, and the records read back from it; none when the text is not a whole lock.
std::string format(const std::vector<ProjectLockHolder>& holders);
std::string format(const ProjectLockHolder& holder);
std::optional<std::vector<ProjectLockHolder>> parseAll(const std::string& text);
// The records of the lock's text that parse, each on its own: a record garbled or cut short beside them (a drive that
// lost part of a write) drops only itself. Empty when the text is no lock.
std::vector<ProjectLockHolder> recordsIn(const std::string& text);
// The first record of a lock.
std::optional<ProjectLockHolder> parse(const std::string& text);

// Whether the process `holder` names is running, judged on this machine: ours when it is this process.
ProjectLockState judge(const ProjectLockHolder& holder);
// As judge, for the project file at `projectFile` and the instance `me` that asks: a record of another machine that
// `me`'s machine and user answered is answered; one of this machine's running processes that was written for another
// folder is stale.
ProjectLockState judge(const ProjectLockHolder& holder, const ProjectLockHolder& me,
                       const std::optional<std::string>& place);

// Reads the project's lock (under a small cap) and judges its records. Never throws: a lock that cannot be read is
// free.
ProjectLockInspection inspect(const std::filesystem::path& projectFile);

struct JoinResult {
    // The other records found (all but `me`'s), judged: the strongest of them decides the state.
    ProjectLockInspection others;
    // Whether `me` is recorded now.
    bool recorded = false;
    // Not recorded because an instance the question was not asked about (it appeared after the question) may have
    // the project open: `others` names it, to ask about.
    bool askAgain = false;
};
// In the project's turn: drops records of processes that are gone, then records `me` (the records of one
// store carry one token, the file system's time of the joining and the project's place) unless another record may
// still be open and `evenIfHeld` is off. `answered` is the record the question named when the user chose to open
// anyway: when it is another machine's, it is marked answered by `me`'s machine and user; other records, and those of
// this machine's running instances, stay as they are, to be asked about again. The answer covers `answered` and the
// records `askedAbout` (the question's ProjectLockInspection::open) alone: a record held elsewhere that is neither
// (an instance that appeared after the question) records nobody and is named to ask about (askAgain). Never throws: a
// lock file that cannot be written (a read-only place) records nobody and judges what can be read.
JoinResult join(const std::filesystem::path& projectFile, const ProjectLockHolder& me, bool evenIfHeld,
                const std::optional<ProjectLockHolder>& answered = std::nullopt,
                const std::vector<ProjectLockHolder>& askedAbout = {});

// Removes `me`'s record, and the file when no record that may still be open is left. Never throws.
void leave(const std::filesystem::path& projectFile, const ProjectLockHolder& me);

// The question asked before opening a project that another running instance may have open (its lock names a live
// process, or one of another machine); true opens it anyway. The application installs its one question at start,
// for every store; without one such a project opens. GUI thread only.
using OpenQuestion = std::function<bool(const std::filesystem::path& projectFile, const ProjectLockInspection& found)>;
void setOpenQuestion(OpenQuestion question);
// Whether the project may be opened: a lock held elsewhere asks the question.
bool mayOpen(const std::filesystem::path& projectFile, const ProjectLockInspection& found);

}  // namespace project_lock
}  // namespace dorvik
