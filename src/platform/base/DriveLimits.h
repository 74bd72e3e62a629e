#pragma once
// What a drive cannot take, told in words a user can act on: a file larger than its file system holds (FAT32 holds
// files below 4 GiB; exFAT and the disks of Linux have no such limit), and no room left. Drives answer a full disk
// in different ways (FAT through FUSE says "Operation not permitted"), so a failed write is judged by the drive's
// state after it, not by its error number alone.
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace dorvik {

// The largest file a drive's file system holds, for a file system that has such a limit.
struct FileSizeLimit {
    std::uint64_t largest = 0;  // bytes
    std::string fileSystem;     // as users know it: "FAT32"
    friend bool operator==(const FileSizeLimit&, const FileSizeLimit&) = default;
};

namespace drive_limits {

// The largest file of FAT12/16/32: one byte below 4 GiB.
inline constexpr std::uint64_t kFatLargestFile = (std::uint64_t(1) << 32) - 1;

// The limit of the drive that holds the open folder `folder`: FAT's, for a FAT file system mounted by the kernel
// or through FUSE; none for every other file system, and when it cannot be told.
std::optional<FileSizeLimit> fileSizeLimitOf(int folder) noexcept;

// Why a file of `size` bytes cannot go onto a drive with `limit`: "at 5.2 GB it is larger than the destination
// drive holds: its file system (FAT32) holds files of up to 4.29 GB".
std::string tooLargeReason(std::uint64_t size, const FileSizeLimit& limit);

// Why a write of the open file `file` onto the drive of the open folder `folder` failed with `code` (absent when
// the writer does not know it), when the drive is why: its file system's largest file reached (`limit`), or no
// room left ("the destination drive is full"). Empty otherwise.
std::string driveReason(int folder, int file, std::optional<std::error_code> code,
                        const std::optional<FileSizeLimit>& limit) noexcept;

}  // namespace drive_limits
}  // namespace dorvik
