#pragma once
// The lock file beside an open project, ".<project file name>.lock": which process of which machine has the
// project open, so that a second instance asks before it opens the project too. A lock whose process is gone
// (by its process id and start time, or by a restart of its machine since) counts as free and is taken over.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace dorvik {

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

    friend bool operator==(const ProjectLockHolder&, const ProjectLockHolder&) = default;
};

enum class ProjectLockState {
    free,          // no lock, or one that cannot be read as a lock
    stale,         // its process is gone
    ours,          // this process holds it
    otherProcess,  // a running process of this machine
    otherMachine,  // another machine, whose processes cannot be checked from here
};

struct ProjectLockInspection {
    ProjectLockState state = ProjectLockState::free;
    std::optional<ProjectLockHolder> holder;  // for every state but free

    // Whether another running instance may have the project open.
    bool heldElsewhere() const {
        return state == ProjectLockState::otherProcess || state == ProjectLockState::otherMachine;
    }
};

namespace project_lock {

// ".<file name>.lock" beside the project file.
std::filesystem::path lockFile(const std::filesystem::path& projectFile);

// This process as a lock names it.
ProjectLockHolder thisProcess();

// The lock's text, and the lock read back from it; none when the text is not a whole lock.
std::string format(const ProjectLockHolder& holder);
std::optional<ProjectLockHolder> parse(const std::string& text);

// Whether the process `holder` names is running, judged on this machine.
ProjectLockState judge(const ProjectLockHolder& holder);

// Reads the project's lock (under a small cap) and judges it. Never throws: a lock that cannot be read is free.
ProjectLockInspection inspect(const std::filesystem::path& projectFile);

// Writes this process's lock, atomically, over whatever lock is there. Throws FileError when it cannot.
void take(const std::filesystem::path& projectFile);

// Removes the lock when it is still this process's; another instance's lock stays. Never throws.
void release(const std::filesystem::path& projectFile);

// The question asked before opening a project that another running instance may have open (its lock names a live
// process, or one of another machine); true opens it anyway. The application installs its one question at start,
// for every store; without one such a project opens. GUI thread only.
using OpenQuestion = std::function<bool(const std::filesystem::path& projectFile, const ProjectLockInspection& found)>;
void setOpenQuestion(OpenQuestion question);
// Whether the project may be opened: a lock held elsewhere asks the question.
bool mayOpen(const std::filesystem::path& projectFile, const ProjectLockInspection& found);

// Whether process `pid` of this machine is running.
bool processRunning(std::int64_t pid);
// The start of process `pid` of this machine, in clock ticks since boot; none when there is no such process.
std::optional<std::uint64_t> processStartTicks(std::int64_t pid);

}  // namespace project_lock
}  // namespace dorvik
