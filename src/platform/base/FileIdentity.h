#pragma once
// What tells one state of a file on disk from another without reading it: the inode it lives in, its size
// and its modification time. Replacing the file (an atomic write by anyone) gives a new inode; writing it in
// place moves the modification time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace dorvik {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;

    // The identity of what `path` names now (symbolic links followed); absent when it cannot be examined.
    static std::optional<FileIdentity> ofPath(const std::filesystem::path& path);
    // The identity of the file open on `fd`; absent when it cannot be examined.
    static std::optional<FileIdentity> ofDescriptor(int fd);
    // As ofDescriptor, asked of the file system itself: where a second mount of the folder (a FUSE view) or a network
    // client answers the two above from attributes it cached, this is what the file is now (DriveCalls). For the
    // decisions that another writer's change must reach.
    static std::optional<FileIdentity> ofDescriptorAfresh(int fd);
    // The identity of the regular file `path` names now, asked afresh through a descriptor opened for it; absent when
    // it cannot be opened or examined, or is something else.
    static std::optional<FileIdentity> ofPathAfresh(const std::filesystem::path& path);
};

// What a path holds as far as its caller may find out: FileIdentity::ofPath where a file call may be made, a memory
// of what was learnt elsewhere where none may (a window painting). Absent for a file that is not there, or not known.
using FileLookup = std::function<std::optional<FileIdentity>(const std::filesystem::path&)>;

}  // namespace dorvik
