#include "platform/base/DriveCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include <sys/sysmacros.h>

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

// The answers a stale view of this thread gives, by path; null when it has none.
thread_local std::map<std::string, struct stat>* staleAnswers = nullptr;

// The path of the file open on `fd`, as this process names it.
std::string pathOf(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// Under a stale view: the first answer given for `path`, kept; true when `out` holds it.
bool answeredStale(const std::string& path, int made, struct stat* out) noexcept {
    if (!staleAnswers || path.empty()) return false;
    try {
        const auto [it, first] = staleAnswers->emplace(path, *out);
        if (first && made != 0) staleAnswers->erase(it);
        if (first) return false;
        *out = it->second;
        return true;
    } catch (...) {
        return false;
    }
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
    const int made = ::stat(path, out);
    if (staleAnswers && answeredStale(path, made, out)) return 0;
    return made;
}

int DriveCalls::examineOpen(int fd, struct stat* out) noexcept {
    noteCall();
    const int made = ::fstat(fd, out);
    if (staleAnswers && made == 0) {
        try {
            if (answeredStale(pathOf(fd), made, out)) return 0;
        } catch (...) {
        }
    }
    return made;
}

int DriveCalls::examineOpenAfresh(int fd, struct stat* out) noexcept {
    noteCall();
    struct statx fresh {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0) {
        // A kernel or sandbox without statx: the plain answer is all there is.
        if (errno == ENOSYS || errno == EPERM) return ::fstat(fd, out);
        return -1;
    }
    *out = {};
    out->st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
    out->st_ino = fresh.stx_ino;
    out->st_mode = fresh.stx_mode;
    out->st_nlink = fresh.stx_nlink;
    out->st_uid = fresh.stx_uid;
    out->st_gid = fresh.stx_gid;
    out->st_rdev = makedev(fresh.stx_rdev_major, fresh.stx_rdev_minor);
    out->st_size = static_cast<off_t>(fresh.stx_size);
    out->st_blksize = static_cast<blksize_t>(fresh.stx_blksize);
    out->st_blocks = static_cast<blkcnt_t>(fresh.stx_blocks);
    out->st_atim = {fresh.stx_atime.tv_sec, fresh.stx_atime.tv_nsec};
    out->st_mtim = {fresh.stx_mtime.tv_sec, fresh.stx_mtime.tv_nsec};
    out->st_ctim = {fresh.stx_ctime.tv_sec, fresh.stx_ctime.tv_nsec};
    return 0;
}

struct DriveCalls::ScopedStaleAnswers::Cache : std::map<std::string, struct stat> {};

DriveCalls::ScopedStaleAnswers::ScopedStaleAnswers() : previous_(static_cast<Cache*>(staleAnswers)), cache_(new Cache) {
    staleAnswers = cache_;
}

DriveCalls::ScopedStaleAnswers::~ScopedStaleAnswers() {
    staleAnswers = previous_;
    delete cache_;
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
