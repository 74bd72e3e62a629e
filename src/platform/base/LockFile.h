#pragma once
// A small file beside something shared, whose bytes its writers lock to take turns. Each lock belongs to the
// opening of the file that took it (an open file description lock): two openings in one process exclude each
// other as two processes do, and the kernel drops the locks of an opening whose process ends, killed or not, so a
// lock is never left behind. The file is only the place of the locks: it is removed only by a holder of its
// locks, and whoever locks it checks afterwards that its name still leads to the file locked, trying again when
// not, so that two holders never hold the same byte of two different files.
#include "platform/base/FileDescriptor.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class LockFile {
public:
    // One byte of the file, locked on its own.
    using Region = off_t;

    // Called every few milliseconds on the waiting thread while another opening holds a lock asked for, until it
    // returns false; the wait then goes on in the kernel. None: the wait is in the kernel from the start.
    using Waiting = std::function<bool()>;

    // Opens the file at `path`, creating it empty (never through a link), and locks `region` exclusively, waiting
    // while another opening holds it. Throws FileError writeFailed when the file cannot be opened or created, or
    // when the file system refuses locks (its code then ENOLCK, as NFS without its lock service answers); a file it
    // created for the lock is removed again then. The lock is taken through DriveCalls. A file made here gets `mode`
    // when given (the permissions of what it guards), else the usual mode of a new file.
    static LockFile exclusive(const std::filesystem::path& path, Region region,
                              std::optional<mode_t> mode = std::nullopt, const Waiting& waiting = {});

    LockFile(LockFile&&) noexcept = default;
    LockFile& operator=(LockFile&&) noexcept = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Locks another region of the same opening exclusively: waiting, or, for tryAlsoLock, giving up at once
    // (false) while another holds it. A failure of the lock itself throws FileError writeFailed.
    void alsoLock(Region region, const Waiting& waiting = {});
    bool tryAlsoLock(Region region);

    // The whole content (a lock file is small: beyond `cap` bytes it reads as empty), and its replacement in place.
    std::string read(std::size_t cap) const;
    // Where the drive refuses to shorten the file (FAT32 under its FUSE driver), the rest of the old content is
    // overwritten with newlines, which the file's readers take for nothing. Throws FileError writeFailed.
    void write(std::string_view content);
    // The file's size now.
    std::uint64_t size() const;
    // The time now by the clock of the file system that holds the file, in seconds since the epoch: the file's
    // modification time, set to now for it. None when the file system does not tell it.
    std::optional<std::int64_t> fileSystemNow() noexcept;

    // Removes the file from its folder while its name still leads to it. The locks go when this opening closes.
    void remove();
    // Whether the file's name still leads to this opening's file.
    bool stillAtPath() const;

    const std::filesystem::path& path() const { return path_; }

private:
    LockFile(std::filesystem::path path, FileDescriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    std::filesystem::path path_;
    FileDescriptor fd_;
};

}  // namespace dorvik
