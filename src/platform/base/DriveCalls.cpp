#include "platform/base/DriveCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace dorvik {
namespace {

std::atomic<int> refuseRename{0};
std::atomic<int> refuseLink{0};
std::atomic<int> refuseMode{0};
std::atomic<int> refuseLock{0};
std::atomic<int> refuseTruncate{0};

// One thread's own refusals, when it has any.
thread_local bool ownRefusals = false;
thread_local DriveCalls::Refusals own;

// The calls made on this thread while a test counts them; null when none does.
thread_local int* counted = nullptr;

void noteCall() noexcept {
    if (counted) ++*counted;
}

// -1 with errno set when a test refuses the call: on this thread alone (`mine`), or on every thread.
bool refused(const std::atomic<int>& refusal, int DriveCalls::Refusals::*mine) noexcept {
    noteCall();
    const int error = ownRefusals ? own.*mine : refusal.load(std::memory_order_relaxed);
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

int DriveCalls::renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (refused(refuseRename, &Refusals::renameNoReplace)) return -1;
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

int DriveCalls::hardLink(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (refused(refuseLink, &Refusals::hardLink)) return -1;
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int DriveCalls::changeMode(int fd, mode_t mode) noexcept {
    if ((refused(refuseMode, &Refusals::changeMode) || ::fchmod(fd, mode) != 0) && errno != ENOSYS &&
        errno != EPERM && errno != ENOTSUP)
        return -1;
    return 0;
}

int DriveCalls::lock(int fd, int command, struct flock* region) noexcept {
    if (refused(refuseLock, &Refusals::lock)) return -1;
    return ::fcntl(fd, command, region);
}

int DriveCalls::truncate(int fd, off_t size) noexcept {
    if (refused(refuseTruncate, &Refusals::truncate)) return -1;
    return ::ftruncate(fd, size);
}

int DriveCalls::examine(const char* path, struct stat* out) noexcept {
    noteCall();
    return ::stat(path, out);
}

DriveCalls::ThreadCount::ThreadCount() : previous_(std::exchange(counted, &calls_)) {}

DriveCalls::ThreadCount::~ThreadCount() { counted = previous_; }

DriveCalls::ScopedRefusals::ScopedRefusals(Refusals refusals, Reach reach) : reach_(reach) {
    if (reach == Reach::thisThread) {
        previous_ = own;
        previousOwn_ = ownRefusals;
        own = refusals;
        ownRefusals = true;
        return;
    }
    previous_ = {refuseRename.exchange(refusals.renameNoReplace), refuseLink.exchange(refusals.hardLink),
                 refuseMode.exchange(refusals.changeMode), refuseLock.exchange(refusals.lock),
                 refuseTruncate.exchange(refusals.truncate)};
}

DriveCalls::ScopedRefusals::~ScopedRefusals() {
    if (reach_ == Reach::thisThread) {
        own = previous_;
        ownRefusals = previousOwn_;
        return;
    }
    refuseRename.store(previous_.renameNoReplace);
    refuseLink.store(previous_.hardLink);
    refuseMode.store(previous_.changeMode);
    refuseLock.store(previous_.lock);
    refuseTruncate.store(previous_.truncate);
}

}  // namespace dorvik
