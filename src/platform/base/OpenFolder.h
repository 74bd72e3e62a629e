#pragma once
// The one way folders are opened. Every name says whether a symbolic link on the way is followed:
// - "FollowingLinks": a path as the user named it (a folder they chose, the folder that holds a project or a cache):
//   links on its way are followed, once, when it is opened.
// - "NoLinks": below an open folder, one plain name at a time ("." and ".." refused), never through a link, for
//   what may come from someone else (a project's or a package's folders, its cache): a link there leads nothing out.
// A run that writes into a folder opens it once at its start and writes through it from then on: files are created,
// renamed and removed relative to its descriptor, and the folders below it are made and opened without links. A
// link planted in it, the folder renamed or its drive unmounted mid-run then fails the write instead of leading it
// elsewhere, and nothing is made again by its path after the start. Copies share one descriptor; it closes with the
// last of them. The path it was opened by names it in messages and records only.
// Beside the folders of runs (OpenFolder values, whose failures throw) are the descriptor calls the cache and the
// store make in the same two ways; they never throw and leave errno saying why.
#include "platform/base/DriveLimits.h"
#include "platform/base/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dorvik {

class OpenFolder {
public:
    OpenFolder() = default;

    // Opens `path` as it is named, links on its way followed. Throws FileError writeFailed naming `path`.
    static OpenFolder openFollowingLinks(const std::filesystem::path& path);
    // Makes `path` and the folders above it where they are missing, then opens it as openFollowingLinks does: a run's
    // own folder, made once at its start. Throws FileError writeFailed naming `path`.
    static OpenFolder makeFollowingLinks(const std::filesystem::path& path);

    // The folder `name` (one plain name) below this one, opened without following a link; made first by
    // makeBelowNoLinks when nothing is there (an existing real folder does as well). Throws FileError writeFailed
    // naming it, whose reason names where a link there leads.
    OpenFolder openBelowNoLinks(const std::string& name) const;
    OpenFolder makeBelowNoLinks(const std::string& name) const;

    explicit operator bool() const noexcept { return fd_ != nullptr; }
    // The same opening: copies of one OpenFolder are equal, two openings of one folder are not.
    friend bool operator==(const OpenFolder& a, const OpenFolder& b) noexcept {
        return a.fd_ == b.fd_ && a.path_ == b.path_;
    }
    int fd() const noexcept { return fd_ ? fd_->get() : -1; }
    // A descriptor of its own of the same folder, for a writer that owns one; empty when it cannot be had.
    FileDescriptor duplicate() const noexcept;
    // The path it was opened by, for messages and records.
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names in it, sorted (see names(int)).
    std::vector<std::string> names() const;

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
    // The same words for `folder`, also one that was never opened or is not opened any more.
    static std::string unreachableReason(const std::filesystem::path& folder);
    // Why a write of the open file `file` (-1 for none) in this folder failed with `code` (absent when the writer
    // does not know it), when the folder or its drive is why: the folder no longer reachable, the drive full or
    // a file larger than the drive holds. Empty otherwise: the system's reason then stands.
    std::string whyWriteFailed(int file, std::optional<std::error_code> code) const;

    // The largest file its drive holds, read from the drive when the folder was opened (none on a file system
    // without such a limit); copies and folders below it share it.
    const std::optional<FileSizeLimit>& fileSizeLimit() const noexcept { return limit_; }
    // In place of the drive's own, for a test that plays a small drive, or none.
    void setFileSizeLimit(std::optional<FileSizeLimit> limit) { limit_ = std::move(limit); }

    // The descriptor calls.

    // Whether `name` is one plain name: not empty, not "." or "..", without "/".
    static bool isPlainName(std::string_view name) noexcept;
    // Opens `folder` as it is named, links on its way followed. Empty when it is not a folder that can be opened.
    static FileDescriptor descriptorFollowingLinks(const std::filesystem::path& folder) noexcept;
    // Opens `relative` below the open folder `anchor` (`anchor` itself again when empty). Every part must be one plain
    // name of a real folder. Empty when a part is missing, is a link or is not a folder; errno then says why (ELOOP or
    // ENOTDIR for a link).
    static FileDescriptor descriptorBelowNoLinks(int anchor, const std::filesystem::path& relative) noexcept;
    // As descriptorBelowNoLinks, making the parts that are missing.
    static FileDescriptor makeDescriptorBelowNoLinks(int anchor, const std::filesystem::path& relative) noexcept;
    // The names in the open folder, sorted; hidden ones too, "." and ".." not. None when it cannot be listed.
    static std::vector<std::string> names(int folder);
    // Whether anything is at `name` in the open folder, without following a link.
    static bool holds(int folder, const std::string& name) noexcept;
    // Removes the file or link `name` from the open folder; never a folder. False when nothing was removed.
    static bool removeFile(int folder, const std::string& name) noexcept;
    // Writes `bytes` as the file `name` in the open folder: into a hidden temporary file there
    // (temporary_name::forNewFile), synced, then renamed over `name`. A file at `name` is replaced; a link there is
    // replaced itself, never followed. Returns the failure; the temporary file is gone again then.
    static std::error_code replaceFile(int folder, const std::string& name, std::string_view bytes) noexcept;

private:
    OpenFolder(FileDescriptor fd, std::filesystem::path path, std::optional<FileSizeLimit> limit);
    OpenFolder below(const std::string& name, bool make) const;

    std::shared_ptr<const FileDescriptor> fd_;
    std::filesystem::path path_;
    std::optional<FileSizeLimit> limit_;
};

}  // namespace dorvik
