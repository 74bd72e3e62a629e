#include "platform/base/FolderBelow.h"

#include "platform/base/OpenFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace dorvik::folder_below {

namespace fs = std::filesystem;

std::optional<Link> firstLink(const fs::path& folder, const fs::path& relative) {
    FileDescriptor current = OpenFolder::descriptorFollowingLinks(folder);
    fs::path at = folder;
    for (const fs::path& part : relative) {
        if (!current) return std::nullopt;
        const std::string name = part.string();
        if (name.empty()) continue;
        if (!OpenFolder::isPlainName(name)) return std::nullopt;
        at /= part;
        struct stat facts {};
        if (::fstatat(current.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        if (S_ISLNK(facts.st_mode)) {
            std::error_code ec;
            fs::path target = fs::read_symlink(at, ec);
            if (target.is_relative()) target = at.parent_path() / target;
            const fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
            return Link{at, ec ? target.lexically_normal() : resolved};
        }
        if (!S_ISDIR(facts.st_mode)) return std::nullopt;
        current = OpenFolder::descriptorBelowNoLinks(current.get(), name);
    }
    return std::nullopt;
}

}  // namespace dorvik::folder_below
