#pragma once
// What the lock file beside an open project, ".<project file name>.lock", says (model/ProjectLockFile holds how it is
// read and written, and the turns taken at it): which instances of which machines have the project open, so that
// another instance asks before it opens the project too. Each instance records itself when it opens the project and
// removes its record when it closes it; the last one removes the file. The records change only in the
// project's turn, so that of two instances opening at once exactly one finds the project free. A record whose process
// is gone (by its process id and start time, or by a restart of its machine since; one that /proc hides from this user
// counts as gone only when no process runs under its id) counts as free and is dropped. A record of a process of this
// machine that runs is never dropped unasked, wherever it was written from: a second mount of the folder shows the
// same project under another device number, as a copy of the folder does, and one cannot be told from the other here;
// a copied folder may then be asked about, which is better than two writers unasked.
#include "platform/base/TurnFile.h"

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
    // sees it through the mount it used). Kept for older versions, which drop this machine's records of another
    // place; none in records of older versions.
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

// A record as an inspection judged it.
struct ProjectLockRecord {
    ProjectLockHolder holder;
    ProjectLockState state = ProjectLockState::free;

    friend bool operator==(const ProjectLockRecord&, const ProjectLockRecord&) = default;
};

struct ProjectLockInspection {
    ProjectLockState state = ProjectLockState::free;
    std::optional<ProjectLockHolder> holder;  // for every state but free: the record that decided the state
    // Whether a record of another machine (answered or not) names an instance that may have the project open.
    bool otherMachines = false;
    // Every record held elsewhere that this machine's user has not answered (a running instance of this machine,
    // another machine's record), in the lock's order: what a question about this inspection names
    // (project_lock::namedBy) and its answer covers.
    std::vector<ProjectLockRecord> unanswered;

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
// As judge, for the instance `me` that asks: a record of another machine that `me`'s machine and user answered is
// answered.
ProjectLockState judge(const ProjectLockHolder& holder, const ProjectLockHolder& me);

// The records a question about `found` names, and its answer covers: its unanswered records, up to the first
// kNamedAtMost (a lock of hundreds would make no question anyone reads); the rest are asked about in turn.
inline constexpr std::size_t kNamedAtMost = 8;
std::vector<ProjectLockRecord> namedBy(const ProjectLockInspection& found);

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
// still be open and `evenIfHeld` is off. `askedAbout` are the records that the questions answered by opening anyway
// named (namedBy of each): those of another machine are marked answered by `me`'s machine and user, and not asked
// about again; those of this machine's running instances are judged afresh at every open. The answer covers them
// alone: a record held elsewhere that no question named (an instance that appeared after the question) records nobody
// and is named to ask about (askAgain). Never throws: a lock file that cannot be written (a read-only place) records
// nobody and judges what can be read.
// `turn` says how a wait for the project's turn is told.
JoinResult join(const std::filesystem::path& projectFile, const ProjectLockHolder& me, bool evenIfHeld,
                const std::vector<ProjectLockHolder>& askedAbout = {}, const TurnFileLimits& turn = {});

// Removes `me`'s record, and the file when no record that may still be open is left. Never throws.
void leave(const std::filesystem::path& projectFile, const ProjectLockHolder& me, const TurnFileLimits& turn = {});

// The question asked before opening a project that another running instance may have open (its lock names a live
// process, or one of another machine); true opens it anyway. The application installs its one question at start,
// for every store; without one such a project opens. GUI thread only.
using OpenQuestion = std::function<bool(const std::filesystem::path& projectFile, const ProjectLockInspection& found)>;
void setOpenQuestion(OpenQuestion question);
// Whether the project may be opened: a lock held elsewhere asks the question.
bool mayOpen(const std::filesystem::path& projectFile, const ProjectLockInspection& found);

}  // namespace project_lock
}  // namespace dorvik
