#pragma once
// The lock file beside a project file, ".<project file name>.lock", and how the instances that open the project and
// the saves that write it take turns at it: the whole protocol, from taking a turn to ending it.
//
// The turn. A project has one turn: held while an instance reads and changes the list of the instances that have the
// project open, which the lock file holds (what a record says is store/ProjectLock's), and by every save of the project
// file from its check of the file on disk to the rename of its new version, so that of two overlapping saves exactly
// one lands and the other sees the file changed. Every holder holds the turn file ".<project file name>.turn", created
// exclusively (TurnFile): the one thing that an instance whose drive refuses advisory locks (ENOLCK: NFS without its
// lock service, some FUSE and SMB mounts), or whose account may not write the lock file, can take too. Where the lock
// file takes locks, its holder first locks the lock file's first two bytes (LockFile): the waiters beside it wait in
// the kernel (a waiter that tells its wait, TurnFile::Limits::onWait, once it has told it, naming the holder as the
// turn file does), and earlier versions, which lock byte 0 to change the records and byte 1 to save, are held off. Both
// files are given the project file's own permissions, so that whoever may write the project may take its turn.
//
// Records. They are replaced as a whole file, atomically, in the turn: a drive that loses a write followed by a
// shortening of the file (FAT32 under its FUSE driver) never leaves a mix of two lists. A holder under locks checks,
// once it has the turn file, that the lock file it locked is still the one at its name, and starts again when not.
//
// End. A turn removes the lock file when it holds no records (a file the save made for itself alone); the last
// instance to leave removes it too.
//
// From open to close: opening the project joins it (store/ProjectLock join, in the turn: records of ended processes
// are dropped, and this instance is recorded unless a record that may still be open is found, which the user is asked
// about; Open Anyway marks the records of other machines that the questions named as answered by this machine and
// user). Each save holds the turn (model/ProjectFile). Closing leaves (store/ProjectLock
// leave, in the turn: this instance's record goes, and the file with the last one).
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
    // A lock is a few short lines for each instance that has the project open; anything larger is not one.
    static constexpr std::size_t maxRecordBytes = 65536;

    // ".<file name>.lock" and ".<file name>.turn" beside the project file, as earlier versions name them, wherever
    // that fits in a file name; else the shortened form of fitted_name::withSuffix, which every instance derives alike.
    static std::filesystem::path of(const std::filesystem::path& projectFile);
    static std::filesystem::path turnOf(const std::filesystem::path& projectFile);

    // Where the project file lies: the identity of its folder ("<device>:<inode>"), which a copy of the folder does not
    // share. None when the folder cannot be examined.
    static std::optional<std::string> placeOf(const std::filesystem::path& projectFile);

    // Waits for the turn and takes it, making the lock file when there is none (never through a link). Throws
    // FileError writeFailed when no turn can be had (a folder that refuses the turn file).
    static ProjectLockFile take(const std::filesystem::path& projectFile, TurnFile::Limits limits = {});

    ProjectLockFile(ProjectLockFile&& other) noexcept;
    ProjectLockFile& operator=(ProjectLockFile&&) = delete;
    ProjectLockFile(const ProjectLockFile&) = delete;
    ProjectLockFile& operator=(const ProjectLockFile&) = delete;
    // Ends the turn, removing the lock file first when it holds no records.
    ~ProjectLockFile();

    // The records' text: empty when there is no file or it holds none; none when it is larger than a lock is.
    std::optional<std::string> records() const;
    // Replaces the records' text, as a new file with the project file's permissions. Throws FileError writeFailed.
    void setRecords(std::string_view text);
    // For the last instance to leave: removes the file.
    void remove() noexcept;

    // The time now by the clock of the file system that holds the file, in seconds since the epoch; none when it does
    // not tell it.
    std::optional<std::int64_t> fileSystemNow() noexcept;

private:
    ProjectLockFile(std::filesystem::path projectFile, std::optional<LockFile> lock, TurnFile turnFile);

    std::filesystem::path file_;
    // Under locks, the lock file's opening that holds its bytes; none where locks are refused.
    std::optional<LockFile> lock_;
    // None once moved from.
    std::optional<TurnFile> turnFile_;
};

}  // namespace dorvik
