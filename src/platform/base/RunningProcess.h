#pragma once
// A process as the others that share a drive with it tell it apart, on this machine or another: its id, its machine,
// that machine's boot and the process's start. Whether such a process still runs can be judged only on its own
// machine: a process of another machine may always still run.
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

struct RunningProcess {
    std::int64_t pid = 0;
    // /etc/machine-id, or the host name where there is none.
    std::string machine;
    // The kernel's boot id: a process of an earlier boot of this machine has ended.
    std::string boot;
    // The process's start, in clock ticks since boot (/proc/<pid>/stat): a reused process id has another. 0 where it
    // is not told (a temporary file's name names the writer without it): the id alone is judged then.
    std::uint64_t startTicks = 0;

    friend bool operator==(const RunningProcess&, const RunningProcess&) = default;

    // This process.
    static const RunningProcess& self();

    // Whether this is a process of this machine that has ended (an earlier boot, or no process of its id and start
    // now). False for a running one, for one that /proc hides (hidepid) while a process of its id runs, and for every
    // process of another machine. The one judge of an ended writer, for turns, locks and leftovers alike.
    bool endedHere() const;
    // Whether this machine can tell if the process runs: one of its own, unless /proc hides the process of its id.
    bool toldHere() const;

    // Whether process `pid` of this machine is running.
    static bool running(std::int64_t pid);
    // The start of process `pid` of this machine, in clock ticks since boot; none when there is no such process.
    static std::optional<std::uint64_t> startOf(std::int64_t pid);

    static std::string hostName();
    static std::string userName();
};

}  // namespace dorvik
