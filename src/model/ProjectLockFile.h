#pragma once
// The lock file beside a project file, ".<project file name>.lock", and how the instances that open the project and
// the saves that write it take turns at it: the whole protocol, from taking a turn to ending it.
//
// Turns. `records` guards the list of the instances that have the project open, which the file holds (what a record
// says is store/ProjectLock's); `writers` is held by every save of the project file from its check of the file on
// disk to the rename of its new version, so that of two overlapping saves exactly one lands and the other sees the
// file changed. Where the file system takes advisory locks, each turn is one locked byte of the lock file (LockFile),
// dropped by the kernel when its holder ends. Where it refuses them (ENOLCK: NFS without its lock service, some FUSE
// and SMB mounts), the turn file ".<project file name>.turn", created exclusively (TurnFile), stands for both turns.
//
// Records. Under locks they are rewritten in place: the locks belong to the file, which is therefore never replaced
// while anyone may lock it. Without locks they are replaced as a whole file, atomically. A drive that refuses to
// shorten a file keeps newlines after the records, which count for nothing.
//
// End. A save's turn removes the lock file when it holds no records (a file the save made for itself alone); the last
// instance to leave removes it too, unless a save holds `writers` right then, which then removes it when done.
//
// From open to close: opening the project joins it (store/ProjectLock join, in `records`: records of ended processes
// and this machine's records of another folder are dropped, and this instance is recorded unless a record that may
// still be open is found, which the user is asked about; Open Anyway marks the one record the question named as
// answered by this machine and user). Each save holds `writers` (model/ProjectFile). Closing leaves (store/ProjectLock
// leave, in `records`: this instance's record goes, and the file with the last one).
#include "platform/base/LockFile.h"
#include "platform/base/TurnFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class ProjectLockFile {
public:
    enum class Turn { records, writers };

    // A lock is a few short lines for each instance that has the project open; anything larger is not one.
    static constexpr std::size_t maxRecordBytes = 65536;

    // ".<file name>.lock" and ".<file name>.turn" beside the project file.
    static std::filesystem::path of(const std::filesystem::path& projectFile);
    static std::filesystem::path turnOf(const std::filesystem::path& projectFile);

    // Where the project file lies: the identity of its folder ("<device>:<inode>"), which a copy of the folder does not
    // share. None when the folder cannot be examined.
    static std::optional<std::string> placeOf(const std::filesystem::path& projectFile);

    // Waits for the turn and takes it, making the lock file when there is none (never through a link). Throws
    // FileError writeFailed when neither the lock nor the turn file can be had (a folder that refuses them).
    static ProjectLockFile take(const std::filesystem::path& projectFile, Turn turn, TurnFile::Limits limits = {});

    ProjectLockFile(ProjectLockFile&& other) noexcept;
    ProjectLockFile& operator=(ProjectLockFile&&) = delete;
    ProjectLockFile(const ProjectLockFile&) = delete;
    ProjectLockFile& operator=(const ProjectLockFile&) = delete;
    // Ends the turn; for `writers`, removes the lock file first when it holds no records.
    ~ProjectLockFile();

    // The records' text: empty when there is no file or it holds none; none when it is larger than a lock is.
    std::optional<std::string> records() const;
    // Replaces the records' text. Throws FileError writeFailed.
    void setRecords(std::string_view text);
    // For the last instance to leave: removes the file, or, while a save holds `writers`, empties it for that save to
    // remove.
    void removeUnlessSaving();

    // The time now by the clock of the file system that holds the file, in seconds since the epoch; none when it does
    // not tell it.
    std::optional<std::int64_t> fileSystemNow() noexcept;

private:
    ProjectLockFile(std::filesystem::path projectFile, Turn turn, std::optional<LockFile> lock,
                    std::optional<TurnFile> turnFile);

    std::filesystem::path file_;
    Turn turn_;
    // Under locks, the lock file's opening that holds the turn's byte; without, the turn file.
    std::optional<LockFile> lock_;
    std::optional<TurnFile> turnFile_;
};

}  // namespace dorvik
