#include "platform/base/TurnFile.h"

#include "platform/base/DriveCalls.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/FittedName.h"
#include "platform/base/ProcessRecord.h"
#include "platform/base/RunningProcess.h"
#include "platform/base/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A record is a few short lines; anything larger is not one.
constexpr std::size_t kRecordCap = 4096;

std::string recordOf(const RunningProcess& holder) {
    return ProcessRecord::linesOf(holder) + ProcessRecord::line("host", RunningProcess::hostName()) +
           ProcessRecord::line("user", RunningProcess::userName()) + ProcessRecord::line("token", newUuidString());
}

// The holder a record names; none for a record cut short or not one.
std::optional<RunningProcess> holderOf(const std::string& record) {
    const std::optional<ProcessRecord> parsed = ProcessRecord::parse(record);
    // The token is the last line: without it the record was not written whole.
    if (!parsed || !parsed->value("token")) return std::nullopt;
    return parsed->process();
}

// A turn as a waiter finds it: which file, and what it says.
struct Standing {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string record;

    bool sameTurn(const Standing& other) const {
        return device == other.device && inode == other.inode && record == other.record;
    }
};

// The turn at `path` now; none when there is none. Throws FileError for something other than a file there.
std::optional<Standing> lookAt(const fs::path& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::nullopt;
        throw FileError(FileError::Kind::writeFailed, path, lastError());
    }
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) throw FileError(FileError::Kind::writeFailed, path, lastError());
    if (!S_ISREG(facts.st_mode))
        throw FileError(FileError::Kind::writeFailed, path, std::make_error_code(std::errc::invalid_argument));
    Standing standing{std::uint64_t(facts.st_dev), std::uint64_t(facts.st_ino), {}};
    std::string record(kRecordCap + 1, '\0');
    const ssize_t n = ::pread(fd.get(), record.data(), record.size(), 0);
    if (n > 0 && std::size_t(n) <= kRecordCap) standing.record = record.substr(0, std::size_t(n));
    return standing;
}

// How long one waiter has seen a turn stand unchanged.
class Watch {
public:
    std::chrono::milliseconds seen(const Standing& standing) {
        if (!last_ || !last_->sameTurn(standing)) {
            last_ = standing;
            since_ = Clock::now();
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since_);
    }

private:
    std::optional<Standing> last_;
    Clock::time_point since_;
};

// Whom a waiter waits for at `standing`.
TurnWait waitFor(const Standing& standing, const TurnFile::Limits& limits) {
    TurnWait wait;
    const std::optional<ProcessRecord> parsed = ProcessRecord::parse(standing.record);
    const std::optional<RunningProcess> holder = holderOf(standing.record);
    if (parsed && holder) {
        wait.host = parsed->value("host").value_or("");
        wait.user = parsed->value("user").value_or("");
    }
    wait.unseen = !holder || !holder->toldHere();
    wait.outlived = limits.outlived;
    return wait;
}

// Tells a waiter's onWait once its wait has lasted long enough to be told, and that it ended, on every way out.
class WaitNotice {
public:
    explicit WaitNotice(const TurnFile::Limits& limits) : limits_(limits), since_(Clock::now()) {}
    ~WaitNotice() {
        if (told_ && limits_.onWait) limits_.onWait(std::nullopt);
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    void waitingAt(const Standing& standing) {
        if (told_ || !limits_.onWait || Clock::now() - since_ < limits_.noticeAfter) return;
        told_ = true;
        limits_.onWait(waitFor(standing, limits_));
    }

private:
    const TurnFile::Limits& limits_;
    Clock::time_point since_;
    bool told_ = false;
};

// Whether the turn was left behind by a holder that no longer keeps it.
bool leftBehind(const Standing& standing, std::chrono::milliseconds seen, const TurnFile::Limits& limits) {
    const std::optional<RunningProcess> holder = holderOf(standing.record);
    if (holder && holder->toldHere()) return holder->endedHere();
    // Only how long it has stood unchanged: the file's time is the file server's, which this machine's clock may
    // run ahead of.
    return seen >= limits.outlived;
}

// Creates the file at `path` with this process's record, and `mode` when given; none when one is there already.
// Throws FileError.
std::optional<FileDescriptor> create(const fs::path& path, std::optional<mode_t> mode) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) {
        if (errno == EEXIST) return std::nullopt;
        throw FileError(FileError::Kind::writeFailed, path, lastError());
    }
    if (mode) DriveCalls::changeMode(fd.get(), *mode);
    const std::string record = recordOf(RunningProcess::self());
    if (!writeFully(fd.get(), record.data(), record.size())) {
        const std::error_code failed = lastError();
        ::unlink(path.c_str());
        throw FileError(FileError::Kind::writeFailed, path, failed);
    }
    return fd;
}

// Removes the file at `path` while its name leads to the one open on `fd`.
void removeOwn(const fs::path& path, const FileDescriptor& fd) noexcept {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd.get(), &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino)
        ::unlink(path.c_str());
}

// Removes the turn `judged` while the name still leads to it. Throws FileError writeFailed when the folder keeps it
// (a shared folder where only a file's owner may remove it): the turn can then never be taken over from here.
void removeIfStill(const fs::path& path, const Standing& judged) {
    const std::optional<Standing> now = lookAt(path);
    if (now && now->sameTurn(judged) && ::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw FileError(FileError::Kind::writeFailed, path, lastError());
}

}  // namespace

TurnFile TurnFile::take(const fs::path& path, Limits limits, std::optional<mode_t> mode) {
    const fs::path breaking = breakOf(path);
    Watch turn;
    Watch breaker;
    WaitNotice notice(limits);
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (std::optional<FileDescriptor> made = create(path, mode)) return TurnFile(path, std::move(*made));
        const std::optional<Standing> standing = lookAt(path);
        if (!standing) continue;  // ended meanwhile
        notice.waitingAt(*standing);
        if (leftBehind(*standing, turn.seen(*standing), limits)) {
            // One waiter at a time takes a left turn over: another that judged the same turn later finds it gone, or
            // finds the next holder's, which it leaves.
            if (std::optional<FileDescriptor> breakingFd = create(breaking, mode)) {
                try {
                    removeIfStill(path, *standing);
                } catch (const FileError&) {
                    removeOwn(breaking, *breakingFd);
                    throw;
                }
                removeOwn(breaking, *breakingFd);
                continue;
            }
            // A waiter that was killed while it took a turn over leaves its file too.
            if (const std::optional<Standing> other = lookAt(breaking);
                other && leftBehind(*other, breaker.seen(*other), limits))
                removeIfStill(breaking, *other);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

TurnFile& TurnFile::operator=(TurnFile&& other) noexcept {
    if (this != &other) {
        end();
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
    }
    return *this;
}

TurnFile::~TurnFile() { end(); }

void TurnFile::end() noexcept {
    if (fd_) removeOwn(path_, fd_);
    fd_.reset();
}

fs::path TurnFile::breakOf(const fs::path& path) {
    return path.parent_path() / fitted_name::withSuffix(path.filename().string(), ".break");
}

TurnWait TurnFile::holderAt(const fs::path& path, const Limits& limits) {
    try {
        if (const std::optional<Standing> standing = lookAt(path)) return waitFor(*standing, limits);
    } catch (const FileError&) {
    }
    return TurnWait{};
}

std::optional<std::int64_t> TurnFile::fileSystemNow() noexcept {
    struct stat facts {};
    if (::futimens(fd_.get(), nullptr) != 0 || ::fstat(fd_.get(), &facts) != 0) return std::nullopt;
    return static_cast<std::int64_t>(facts.st_mtim.tv_sec);
}

}  // namespace dorvik
