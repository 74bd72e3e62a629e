#include "platform/base/DriveNames.h"

#include "platform/base/Text.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace dorvik::drive_names {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFatRefused = "\"*/:<>?\\|";
// The mount table is the kernel's, but a machine with many mounts should not make a message slow.
constexpr std::size_t kMountTableLineCap = 100'000;

// A mount table field with its octal escapes (\040 for a space) read back.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool holds(const fs::path& mountPoint, const fs::path& path) {
    auto m = mountPoint.begin();
    auto p = path.begin();
    for (; m != mountPoint.end(); ++m, ++p) {
        if (m->empty()) continue;  // a trailing separator
        if (p == path.end() || *m != *p) return false;
    }
    return true;
}

}  // namespace

std::string fatRefusedCharacter(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || kFatRefused.find(c) != std::string_view::npos) return std::string(1, c);
    }
    return {};
}

std::optional<Drive> driveOf(const fs::path& folder) {
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0) return std::nullopt;
    const std::string device = std::to_string(major(facts.st_dev)) + ":" + std::to_string(minor(facts.st_dev));
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);

    // Fields: id, parent id, major:minor, root, mount point, options, optional fields, "-", type, source, options.
    std::ifstream table("/proc/self/mountinfo");
    std::optional<Drive> found;
    std::string line;
    for (std::size_t n = 0; n < kMountTableLineCap && std::getline(table, line); ++n) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint) || numbers != device) continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type)) continue;
        Drive drive{unescaped(mountPoint), unescaped(type)};
        // Of several mounts of one device (bind mounts), the one that holds the folder, the innermost last.
        if (!found || (holds(drive.mountPoint, real) &&
                       (!holds(found->mountPoint, real) ||
                        drive.mountPoint.native().size() >= found->mountPoint.native().size())))
            found = std::move(drive);
    }
    return found;
}

std::string fatFamilyName(std::string_view fileSystem) {
    // FUSE mounts name their file system after a dot: "fuse.exfat", "fuseblk.exfat".
    std::string_view base = fileSystem;
    if (base.starts_with("fuse.") || base.starts_with("fuseblk.")) base.remove_prefix(base.find('.') + 1);
    if (base == "vfat" || base == "msdos" || base == "fat" || base == "fusefat" || base == "umsdos") return "FAT";
    if (base == "exfat" || base == "exfat-fuse") return "exFAT";
    return {};
}

std::string refusalReason(const fs::path& folder, std::string_view name, std::error_code failure) {
    if (!failure || failure == std::errc::file_exists) return {};
    const std::string character = fatRefusedCharacter(name);
    if (character.empty()) return {};
    const std::optional<Drive> drive = driveOf(folder);
    const std::string family = drive ? fatFamilyName(drive->fileSystem) : std::string();
    // Elsewhere only the answers such a drive gives count: a permission or space failure keeps its own words.
    const bool unexplained = failure == std::errc::invalid_argument || failure == std::errc::operation_not_permitted ||
                             failure == std::errc::no_such_file_or_directory ||
                             failure == std::errc::illegal_byte_sequence;
    if (family.empty() && !unexplained) return {};
    std::error_code ec;
    if (failure == std::errc::no_such_file_or_directory && !fs::is_directory(folder, ec)) return {};

    std::string reason = "the ";
    if (!family.empty()) reason += family + " ";
    reason += "drive at " + text::escapeControlBytes((drive ? drive->mountPoint : folder).string());
    reason += static_cast<unsigned char>(character.front()) < 0x20
                  ? " does not accept control characters in file names"
                  : " does not accept the character \u201C" + character + "\u201D in file names";
    return reason;
}

}  // namespace dorvik::drive_names
