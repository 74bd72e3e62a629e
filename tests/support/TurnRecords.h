#pragma once
// Turn files as their holders leave them (platform/base/TurnFile): the record a holder writes, and a holder of this
// machine that has ended, as an instance killed during its save leaves one.
#include "platform/base/RunningProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace dorvik::test {

// A turn file as `holder` writes it.
inline std::string turnRecord(const RunningProcess& holder) {
    return "pid=" + std::to_string(holder.pid) + "\nmachine=" + holder.machine + "\nboot=" + holder.boot +
           "\nstarted=" + std::to_string(holder.startTicks) + "\ntoken=0F3C2A9E-7B1D-4C55-9A0E-2B6D8C1F4E77\n";
}

// A process of this machine that has ended: a child that exits at once, reaped.
inline RunningProcess endedProcessHere() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    RunningProcess ended = RunningProcess::self();
    ended.pid = child;
    ended.startTicks = RunningProcess::startOf(child).value_or(1);
    ::waitpid(child, nullptr, 0);
    return ended;
}

}  // namespace dorvik::test
