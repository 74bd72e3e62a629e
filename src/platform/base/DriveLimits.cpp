#include "platform/base/DriveLimits.h"

#include "platform/base/NumberFormat.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

namespace dorvik::drive_limits {

namespace {

constexpr long kMsdosMagic = 0x4d44;       // the kernel's vfat and msdos
constexpr long kFuseMagic = 0x65735546;    // every FUSE mount: the mount table tells which
// A file this close to its drive's largest when a write of it fails failed at that limit: the last write of a
// copy is at most a chunk, an encoder's last one its index.
constexpr std::uint64_t kNearLimit = std::uint64_t(64) << 20;
// A drive with less room than this after a failed write is full: no write of the application asks for more.
constexpr std::uint64_t kFullBelow = std::uint64_t(4) << 20;

// The file system type the mount table gives the mount of device `device` ("fuse.fusefat", "fuseblk"); empty when
// it is not listed.
std::string mountedType(dev_t device) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted) continue;
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) return {};
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

bool is(const std::optional<std::error_code>& code, std::errc error) { return code && *code == error; }

bool isFatThroughFuse(std::string_view type) {
    for (std::string_view fat : {"fusefat", "vfat", "msdos"})
        if (type.ends_with(fat)) return true;
    return false;
}

}  // namespace

std::optional<FileSizeLimit> fileSizeLimitOf(int folder) noexcept {
    try {
        struct statfs drive {};
        if (::fstatfs(folder, &drive) != 0) return std::nullopt;
        bool fat = drive.f_type == kMsdosMagic;
        if (!fat && drive.f_type == kFuseMagic) {
            struct stat facts {};
            fat = ::fstat(folder, &facts) == 0 && isFatThroughFuse(mountedType(facts.st_dev));
        }
        if (fat) return FileSizeLimit{kFatLargestFile, "FAT32"};
    } catch (...) {
    }
    return std::nullopt;
}

std::string tooLargeReason(std::uint64_t size, const FileSizeLimit& limit) {
    return "at " + numfmt::byteCount(size) + " it is larger than the destination drive holds: its file system (" +
           limit.fileSystem + ") holds files of up to " + numfmt::byteCount(limit.largest);
}

std::string driveReason(int folder, int file, std::optional<std::error_code> code,
                        const std::optional<FileSizeLimit>& limit) noexcept {
    try {
        const auto reached = [&limit] {
            return "it grew larger than the destination drive holds: its file system (" + limit->fileSystem +
                   ") holds files of up to " + numfmt::byteCount(limit->largest);
        };
        if (is(code, std::errc::no_space_on_device) || (code && code->value() == EDQUOT))
            return "the destination drive is full";
        if (is(code, std::errc::file_too_large))
            return limit ? reached() : "the file grew larger than the destination drive holds";
        // Otherwise only a failure whose number says little (or none) is judged by the drive's state: one that
        // names another cause (no such folder, no permission, a name refused) is left as it is.
        const bool vague = !code || is(code, std::errc::operation_not_permitted) || is(code, std::errc::io_error);
        if (!vague) return {};
        struct stat facts {};
        if (limit && file >= 0 && ::fstat(file, &facts) == 0 &&
            std::uint64_t(facts.st_size) + kNearLimit >= limit->largest)
            return reached();
        struct statvfs drive {};
        if (folder < 0 || ::fstatvfs(folder, &drive) != 0) return {};
        // Most drives count their free blocks. Some FUSE drives count none and give their free clusters as free
        // files instead (FAT through fusefat); a file system with neither (/proc, /sys) is never full.
        const bool full = drive.f_blocks > 0 ? std::uint64_t(drive.f_bavail) * std::uint64_t(drive.f_frsize) < kFullBelow
                                             : drive.f_files > 0 && drive.f_ffree == 0;
        if (full) return "the destination drive is full";
    } catch (...) {
    }
    return {};
}

}  // namespace dorvik::drive_limits
