#pragma once
// A turn that the writers of something shared take by creating one file exclusively (O_EXCL), as version-control
// tools take theirs on network drives: one that every writer can take, also on a file system that refuses advisory
// locks (NFS without its lock service, some FUSE and SMB mounts) yet creates a file only once, and whoever may not
// write a lock file another account made. The file names its holder (RunningProcess) and a token of
// its own. Unlike a lock it outlives a holder that is killed, so a waiter takes a turn over that was left behind: at
// once when its holder is a process of this machine that has ended, and when the holder is another machine's (whose
// processes cannot be checked from here), one that this machine's /proc hides, or the record cannot be read, once the
// waiter has seen the turn stand unchanged longer than any holder keeps it. Of two waiters only one takes a left turn
// over, under a second such file beside it ("<name>.break", shortened where that is too long for a file name: breakOf),
// and only while the name still leads to the turn it judged.
#include "platform/base/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace dorvik {

// Whom a waiter waits for, as the turn's record names the holder: for the words that say so while the wait lasts.
struct TurnWait {
    // The holder's host and account; empty where its record does not tell (an earlier version's, or one unreadable).
    std::string host;
    std::string user;
    // Whether the holder is a process this machine cannot see end (another machine's, one /proc hides, or one whose
    // record cannot be read): a turn it left stands until it has outlived any holder.
    bool unseen = false;
    std::chrono::milliseconds outlived{0};

    friend bool operator==(const TurnWait&, const TurnWait&) = default;
};

struct TurnFileLimits {
    // How long a turn of another machine, or one whose record cannot be read, stands before it counts as left behind:
    // seen unchanged that long by a waiter. The file's time, which the file server sets by its own clock, is not
    // compared with the waiter's, which may run ahead. A save holds its turn for seconds at most.
    std::chrono::milliseconds outlived = std::chrono::minutes(2);
    // How long a wait goes untold: a save holds its turn for moments, a turn left behind for `outlived`.
    std::chrono::milliseconds noticeAfter = std::chrono::seconds(1);
    // Told, on the waiting thread, whom the wait is for once it has lasted `noticeAfter`, and none once it has ended
    // (the turn taken, or the wait failed); never for a wait shorter than that. It must not throw: the end is also told
    // while a failure unwinds.
    std::function<void(const std::optional<TurnWait>&)> onWait = {};
};

class TurnFile {
public:
    using Limits = TurnFileLimits;

    // Waits for the turn at `path` and takes it. Throws FileError writeFailed when the file cannot be made (a folder
    // that refuses it, something other than a file at its name), and when a turn left behind cannot be removed from
    // here (another account's, in a folder where only a file's owner may remove it). The file gets `mode` when given
    // (the permissions of what it guards, so that whoever may write that may read who holds its turn), else the usual
    // mode of a new file.
    static TurnFile take(const std::filesystem::path& path, Limits limits = {},
                         std::optional<mode_t> mode = std::nullopt);

    TurnFile(TurnFile&&) noexcept = default;
    TurnFile& operator=(TurnFile&& other) noexcept;
    TurnFile(const TurnFile&) = delete;
    TurnFile& operator=(const TurnFile&) = delete;
    // Ends the turn: removes the file while its name still leads to it.
    ~TurnFile();

    // The time now by the clock of the file system that holds the file, in seconds since the epoch: the file's
    // modification time, set to now for it. None when the file system does not tell it.
    std::optional<std::int64_t> fileSystemNow() noexcept;

    const std::filesystem::path& path() const { return path_; }

    // The file beside the turn at `path` under which one waiter takes a turn left behind over.
    static std::filesystem::path breakOf(const std::filesystem::path& path);

    // Whom a waiter for the turn at `path` waits for, as the turn file there names its holder; an unnamed holder where
    // none stands there (one that holds what the turn guards by other means alone) or it cannot be read.
    static TurnWait holderAt(const std::filesystem::path& path, const Limits& limits);

private:
    TurnFile(std::filesystem::path path, FileDescriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    void end() noexcept;

    std::filesystem::path path_;
    FileDescriptor fd_;
};

}  // namespace dorvik
