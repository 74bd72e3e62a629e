#pragma once
// Replaces a file all at once: the new content goes to a temporary file beside the target, is synced, and is
// then renamed over the target, so a crash or failure leaves either the old file or the new one, never a mix.
// Given an open folder, it works through the folder's descriptor alone: the temporary file is created there
// without following a link, and renamed and removed there, so a folder renamed, swapped for a link or gone with
// its drive fails the write instead of leading it elsewhere; a failure then says why in words a user can act on
// (the folder no longer reachable, the drive full, a file larger than the drive holds).
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/OpenFolder.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace dorvik {

class AtomicFileWriter {
public:
    // Creates the temporary file in the target's folder. Throws FileError writeFailed.
    explicit AtomicFileWriter(std::filesystem::path target);
    // As above, under the given name in the target's folder; fails when that name is taken.
    AtomicFileWriter(std::filesystem::path target, const std::string& temporaryName);
    // The file `name` in the open `folder`, written through it under `temporaryName` (see the top); target() is
    // the folder's path joined with the name. Throws FileError writeFailed.
    AtomicFileWriter(OpenFolder folder, const std::string& name, const std::string& temporaryName);
    // Without a commit the temporary file is removed and the target is left as it was.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The temporary file may also be filled through temporaryPath() by another writer, before the commit.

    // Appends bytes to the temporary file. Throws FileError writeFailed.
    void write(std::string_view bytes);
    // Gives the file `mode` in place of the target's (a file kept in step with another, whose permissions it takes).
    // Throws FileError writeFailed.
    void setMode(mode_t mode);
    // Appends up to `count` bytes read from `source` at its current offset, in the kernel where it can (no copy
    // through this process), else through a buffer of at most `count` bytes. Returns the count appended, 0 at the
    // end of the source. Throws FileError writeFailed, also when reading the source failed.
    std::size_t appendFrom(int source, std::size_t count);
    // Starts writing the given range of the temporary file to the disk without waiting for it, so that the sync
    // of the commit finds little left to do. Best effort: a failure shows at the commit's sync.
    void startWriteback(uint64_t offset, uint64_t length) noexcept;

    // Syncs the temporary file to stable storage ahead of the commit, which then skips its own sync; several
    // writers may sync at once on different threads. Throws FileError writeFailed, discarding the file.
    void sync();
    // Syncs the whole filesystem the temporary file is on (syncfs): this file and every other one written there
    // reach stable storage with one journal commit, where a sync per file costs a commit each. False when the
    // flush reports an error, which it cannot pin on one file: each file then takes its own sync. `flush` stands
    // in for the system's (flushFileSystem) when given.
    bool syncFileSystem(const FileSystemFlush& flush = {}) noexcept;
    // Counts the temporary file as synced by a successful syncFileSystem (of any writer on its filesystem) made
    // after its last write.
    void syncedWithFileSystem() noexcept { synced_ = true; }
    // Whether the temporary file is synced since its last write.
    bool synced() const noexcept { return synced_; }
    // The filesystem the temporary file is on; 0 when it cannot be told.
    std::uint64_t fileSystem() const noexcept;

    // Syncs the temporary file, renames it over the target and syncs the folder. Throws FileError writeFailed;
    // the target is then unchanged and the temporary file removed. A temporary name that no longer holds the file
    // written (something else put in its place) is neither renamed nor removed: the commit fails, saying so.
    void commit();

    // As commit, but fails with the error code file_exists, keeping what is there, when the target exists by
    // then (for creating a file that must not replace anything).
    void commitWithoutReplacing();
    // As commitWithoutReplacing, but when the target is taken, asks `next` for another target in the same folder
    // and tries that; an empty path from `next` gives up with file_exists. target() is then the name used.
    void commitWithoutReplacing(const std::function<std::filesystem::path(const std::filesystem::path& taken)>& next);

    // Removes the temporary file now, without a commit; what someone else put in its place stays. False when it stays
    // (its folder or drive gone): its name is then temporaryName().
    bool abandon() noexcept;
    // Why the writing failed with `code` (absent when the writer does not know it), when the open folder or its
    // drive is why (see OpenFolder::whyWriteFailed); empty otherwise, and always for a writer without an open folder.
    std::string whyFailed(std::optional<std::error_code> code) const;

    // Whether a commit syncs the folder after the rename. `byCaller` is for many files committed into one folder:
    // the caller syncs it once with syncFolder before it relies on any of the new names.
    enum class FolderSync { now, byCaller };
    void setFolderSync(FolderSync sync) { folderSync_ = sync; }
    // Makes the names in `folder` durable (fsync of the folder); a folder that cannot be opened is skipped.
    static void syncFolder(const std::filesystem::path& folder);
    // The same for the target's folder, through the open folder where there is one.
    void syncFolder() const noexcept;
    // The words naming a temporary file that stayed behind: "the unfinished file “.tmp.…” could not be removed
    // from the folder".
    static std::string leftBehind(const std::string& temporaryName);

    // Writes `bytes` as the whole new content of `target`. Throws FileError writeFailed.
    static void writeFile(const std::filesystem::path& target, std::string_view bytes);

    // After a commit: the identity of the file now at the target, taken from the file written before it was
    // renamed, so a later replacement by someone else never passes for it. Absent before a commit, or when the
    // file could not be examined.
    const std::optional<FileIdentity>& committedIdentity() const { return committed_; }

    const std::filesystem::path& target() const { return target_; }
    // The path by which another writer fills the temporary file before the commit: beside the target, or with an
    // open folder the open file itself ("/proc/self/fd/<n>"), so that no name is looked up again.
    std::filesystem::path temporaryPath() const;
    // The temporary file's name in its folder.
    std::string temporaryName() const { return temporary_.filename().string(); }

private:
    void adopt(int fd, std::filesystem::path temporary);
    // The folder the calls are made in (AT_FDCWD without an open folder) and the names they use there.
    int folderFd() const noexcept;
    std::string targetName() const;
    void finish(bool replace, const std::function<std::filesystem::path(const std::filesystem::path&)>& next = {});
    [[noreturn]] void fail(std::error_code code);
    // As fail, for a failure to give the target its name, which a drive may refuse for a character it cannot hold.
    [[noreturn]] void failNaming(std::error_code code);
    void discard() noexcept;
    // Whether the temporary name holds something other than the file this writer made (someone put it there).
    bool temporaryTaken() const noexcept;

    OpenFolder folder_;               // empty: paths are used as they are named
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // the name in folder_, or the whole path
    FileDescriptor fd_;
    dev_t temporaryDevice_ = 0;
    ino_t temporaryInode_ = 0;
    std::optional<FileIdentity> committed_;
    FolderSync folderSync_ = FolderSync::now;
    bool synced_ = false;
    bool kernelCopy_ = true;  // until copy_file_range turns out not to work between the two files
    std::string buffer_;
};

}  // namespace dorvik
