#pragma once
// A folder a run writes into, opened once at the run's start and written through from then on: files are created,
// renamed and removed relative to its descriptor, and the folders below it are made and opened one plain name at a
// time, never through a symbolic link. A link planted in it, the folder renamed or its drive unmounted mid-run then
// fails the write instead of leading it elsewhere, and nothing is made again by its path after the start.
// Copies share one descriptor; it closes with the last of them. The path it was opened by names it in messages and
// records only.
#include "platform/base/DriveLimits.h"
#include "platform/base/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace dorvik {

class OpenFolder {
public:
    OpenFolder() = default;

    // Opens `path` as it is named: links on its way are followed, the user having chosen it. Throws FileError
    // writeFailed naming `path`.
    static OpenFolder open(const std::filesystem::path& path);
    // Makes `path` and the folders above it where they are missing, then opens it as open() does: a run's own
    // folder, made once at its start. Throws FileError writeFailed naming `path`.
    static OpenFolder make(const std::filesystem::path& path);

    // The folder `name` (one plain name) below this one, opened without following a link; made first when `make`
    // and nothing is there (an existing real folder does as well). Throws FileError writeFailed naming it, whose
    // reason names where a link there leads.
    OpenFolder below(const std::string& name, bool make) const;

    explicit operator bool() const noexcept { return fd_ != nullptr; }
    int fd() const noexcept { return fd_ ? fd_->get() : -1; }
    // A descriptor of its own of the same folder, for a writer that owns one; empty when it cannot be had.
    FileDescriptor duplicate() const noexcept;
    // The path it was opened by, for messages and records.
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Makes the names in it durable (fsync of the folder); best effort.
    void sync() const noexcept;

    // The folder as a path through its descriptor ("/proc/self/fd/<n>"), for a lower layer that takes paths: what
    // it opens by this path and names below it lands in this very folder, whatever has become of the folder's own
    // name. Valid while this folder (or a copy of it) lives.
    std::filesystem::path throughDescriptor() const;

    // Whether the folder is still in place: on a drive that still answers, not removed, and still the folder its
    // path names. A write that failed in a folder no longer reachable failed because the folder went away.
    bool reachable() const noexcept;
    // "the destination folder “/media/card/out” is no longer reachable"
    std::string unreachableReason() const;
    // Why a write of the open file `file` (-1 for none) in this folder failed with `code` (absent when the writer
    // does not know it), when the folder or its drive is why: the folder no longer reachable, the drive full or
    // a file larger than the drive holds. Empty otherwise: the system's reason then stands.
    std::string whyWriteFailed(int file, std::optional<std::error_code> code) const;

    // The largest file its drive holds, read from the drive when the folder was opened (none on a file system
    // without such a limit); copies and folders below it share it.
    const std::optional<FileSizeLimit>& fileSizeLimit() const noexcept { return limit_; }
    // In place of the drive's own, for a test that plays a small drive, or none.
    void setFileSizeLimit(std::optional<FileSizeLimit> limit) { limit_ = std::move(limit); }

private:
    OpenFolder(FileDescriptor fd, std::filesystem::path path, std::optional<FileSizeLimit> limit);

    std::shared_ptr<const FileDescriptor> fd_;
    std::filesystem::path path_;
    std::optional<FileSizeLimit> limit_;
};

}  // namespace dorvik
