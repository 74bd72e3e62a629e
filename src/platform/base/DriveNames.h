#pragma once
// What the drive a folder lies on accepts in file names. The FAT family (FAT and exFAT cards and drives, and the
// shares that keep to their rules) refuses a few characters that Linux names may hold, and answers a name holding
// one with an error that does not say why (EINVAL, EPERM, even ENOENT): the reason is worked out here, in words a
// user can act on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dorvik::drive_names {

// The first character of `name` that the FAT family refuses in names (" * / : < > ? \ | and the control
// characters), as its UTF-8 text; empty when there is none.
std::string fatRefusedCharacter(std::string_view name);

// The drive a folder lies on, as the system's mount table tells it.
struct Drive {
    std::filesystem::path mountPoint;
    std::string fileSystem;  // the table's type: "vfat", "exfat", "fuseblk", "fuse.fusefat", "ext4", …
};

// The drive of the existing folder `folder`; none when the mount table cannot tell.
std::optional<Drive> driveOf(const std::filesystem::path& folder);

// The name users know a file system by when it keeps to the FAT family's rules ("FAT", "exFAT"); empty for any
// other (a FUSE block device does not say which file system it holds).
std::string fatFamilyName(std::string_view fileSystem);

// Why the drive of `folder` refused to create `name` there with `failure`: "the exFAT drive at /media/CARD does not
// accept the character “?” in file names". Empty when the name is not what was refused: it holds no such
// character, or the failure has another clear cause (the name is taken, no permission, no space).
std::string refusalReason(const std::filesystem::path& folder, std::string_view name, std::error_code failure);

}  // namespace dorvik::drive_names
