#pragma once
// A new small file written into a hidden temporary file inside an open folder, waiting for its name. It is written
// and named through the folder's descriptor, so a folder swapped for a link after it was opened cannot redirect
// it, and it takes its name only while that name is free: nothing already there is ever replaced. Several such
// files are synced with one flush of their file system (see FileSystemFlush) before any of them is named.
// Dropped unnamed, it removes its temporary file.
#include "platform/base/FileDescriptor.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dorvik {

class PendingFile {
public:
    // Creates the temporary file `temporaryName` in the open `folder` with permissions `mode`, refusing a name
    // already there or a link. Throws FileError writeFailed naming `destination`.
    PendingFile(FileDescriptor folder, std::string temporaryName, mode_t mode, std::filesystem::path destination);
    // Opens `folder` first. Throws FileError writeFailed naming `destination`.
    PendingFile(const std::filesystem::path& folder, std::string temporaryName, mode_t mode,
                std::filesystem::path destination);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // The open temporary file, for its content, permissions and times.
    int descriptor() const { return file_.get(); }
    // Writes all of `bytes`. Throws FileError writeFailed; the temporary file stays until the file is dropped.
    void write(std::string_view bytes);

    // The file system the temporary file is on; 0 when it cannot be told.
    std::uint64_t fileSystem() const noexcept;
    // Counts the file as synced by a successful flush of its file system made after its last write.
    void syncedWithFileSystem() noexcept { synced_ = true; }
    bool synced() const noexcept { return synced_; }
    // Syncs the file on its own. Throws FileError writeFailed.
    void sync();

    // The times the file takes as it is named (a copy keeping its source's). Until then it carries the time it was
    // written, as every temporary file of a live writer does.
    void takeTimesWhenNamed(const struct timespec& accessed, const struct timespec& modified) noexcept;

    // Closes the file and gives it `name` in its folder unless that name is taken by then. Returns the failure:
    // file_exists when taken (the temporary file then stays until the file is dropped), or another error of the
    // times, the close or the rename; empty once named. Does not sync the folder: see syncFolder.
    std::error_code name(const std::string& name);
    // Makes the names in the file's folder durable (fsync of the folder).
    void syncFolder() const noexcept;
    // What is at `name` in the file's folder, without following a link; false when nothing is there.
    bool entryAt(const std::string& name, struct stat& facts) const noexcept;

    // The destination it was made for, for messages.
    const std::filesystem::path& destination() const { return destination_; }

    // Removes the temporary file now, unnamed. False when it stays (its folder or drive gone): its name is then
    // temporaryName().
    bool abandon() noexcept;
    // The temporary file's name in its folder; empty once named or removed.
    const std::string& temporaryName() const { return temporary_; }

private:
    void discard() noexcept;

    FileDescriptor folder_;
    FileDescriptor file_;
    std::string temporary_;  // empty once named
    std::filesystem::path destination_;
    bool synced_ = false;
    std::optional<std::array<struct timespec, 2>> namedTimes_;
};

}  // namespace dorvik
