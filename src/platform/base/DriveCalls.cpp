#include "platform/base/DriveCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace dorvik {
namespace {

std::atomic<int> refuseRename{0};
std::atomic<int> refuseLink{0};
std::atomic<int> refuseMode{0};
std::atomic<int> refuseLock{0};
std::atomic<int> refuseTruncate{0};

// -1 with errno set when a test refuses the call.
bool refused(const std::atomic<int>& refusal) noexcept {
    const int error = refusal.load(std::memory_order_relaxed);
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

int DriveCalls::renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (refused(refuseRename)) return -1;
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

int DriveCalls::hardLink(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (refused(refuseLink)) return -1;
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int DriveCalls::changeMode(int fd, mode_t mode) noexcept {
    if ((refused(refuseMode) || ::fchmod(fd, mode) != 0) && errno != ENOSYS && errno != EPERM && errno != ENOTSUP)
        return -1;
    return 0;
}

int DriveCalls::lock(int fd, int command, struct flock* region) noexcept {
    if (refused(refuseLock)) return -1;
    return ::fcntl(fd, command, region);
}

int DriveCalls::truncate(int fd, off_t size) noexcept {
    if (refused(refuseTruncate)) return -1;
    return ::ftruncate(fd, size);
}

DriveCalls::ScopedRefusals::ScopedRefusals(Refusals refusals)
    : previous_{refuseRename.exchange(refusals.renameNoReplace), refuseLink.exchange(refusals.hardLink),
                refuseMode.exchange(refusals.changeMode), refuseLock.exchange(refusals.lock),
                refuseTruncate.exchange(refusals.truncate)} {}

DriveCalls::ScopedRefusals::~ScopedRefusals() {
    refuseRename.store(previous_.renameNoReplace);
    refuseLink.store(previous_.hardLink);
    refuseMode.store(previous_.changeMode);
    refuseLock.store(previous_.lock);
    refuseTruncate.store(previous_.truncate);
}

}  // namespace dorvik
