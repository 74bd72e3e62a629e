#pragma once
// The id of a process that has ended: a child that exits at once, reaped.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace dorvik::test {

inline std::int64_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace dorvik::test
