#pragma once
// Plays, in a child process, a user of a machine whose /proc hides the processes of other users (hidepid, as hardened
// systems mount it): the child mounts such a /proc of its own and becomes another user.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace dorvik::test {

// The exit status of a child that could not play it (no right to mount here): the test is skipped.
inline constexpr int kCannotHideProcesses = 77;

// In a child: becomes a user from whom /proc hides this machine's other processes; false when that cannot be played.
inline bool becomeUserFromWhomProcHidesOthers() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("proc", "/proc", "proc", 0, "hidepid=2") == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

}  // namespace dorvik::test
