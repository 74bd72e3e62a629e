#include "store/LeftoverSweep.h"

#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FolderBelow.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace dorvik::leftover_sweep {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "LeftoverSweep";

bool isDigits(std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isTemplateSuffix(std::string_view s) {
    if (s.size() != 6) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::int64_t toPid(std::string_view digits) {
    std::int64_t pid = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    return pid;
}

enum class NameKind { notOurs, ofProcess, ofProjectFile };

struct Classified {
    NameKind kind = NameKind::notOurs;
    std::int64_t pid = 0;
};

Classified classify(std::string_view name, std::string_view projectFileName, bool inProjectFolder) {
    // ".tmp.<pid>.<anything>"
    if (name.starts_with(".tmp.")) {
        const std::string_view rest = name.substr(5);
        const std::size_t dot = rest.find('.');
        if (dot != std::string_view::npos && dot + 1 < rest.size() && isDigits(rest.substr(0, dot)))
            return {NameKind::ofProcess, toPid(rest.substr(0, dot))};
        return {};
    }
    if (!name.starts_with('.')) return {};
    const std::size_t marker = name.rfind(".tmp-");
    if (marker == std::string_view::npos || marker < 2) return {};
    const std::string_view base = name.substr(1, marker - 1);
    const std::string_view tail = name.substr(marker + 5);
    // ".<name>.tmp-<pid>-<six letters>"
    if (const std::size_t dash = tail.find('-'); dash != std::string_view::npos) {
        if (isDigits(tail.substr(0, dash)) && isTemplateSuffix(tail.substr(dash + 1)))
            return {NameKind::ofProcess, toPid(tail.substr(0, dash))};
        return {};
    }
    // ".<project file name>.tmp-<six letters>"
    if (inProjectFolder && base == projectFileName && isTemplateSuffix(tail)) return {NameKind::ofProjectFile, 0};
    return {};
}

bool removable(const Classified& c, Reach reach) {
    switch (c.kind) {
        case NameKind::notOurs: return false;
        case NameKind::ofProcess: return reach != Reach::nothing && !project_lock::processRunning(c.pid);
        case NameKind::ofProjectFile: return reach == Reach::everything;
    }
    return false;
}

void sweepFolder(int folder, const fs::path& projectFolder, const fs::path& relative,
                 std::string_view projectFileName, Reach reach, std::vector<Leftover>& removed) {
    // The listing reads through its own descriptor; removals go through the folder's.
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const Classified c = classify(name, projectFileName, relative.empty());
        if (!removable(c, reach)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(folder, entry->d_name, 0) != 0) continue;
        removed.push_back({projectFolder / relative / std::string(name), static_cast<std::uint64_t>(st.st_size)});
    }
    ::closedir(dir);
}

bool safeComponent(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

}  // namespace

Reach reachFor(const ProjectLockInspection& found) {
    switch (found.state) {
        case ProjectLockState::otherProcess: return Reach::goneProcessesOnly;
        case ProjectLockState::otherMachine: return Reach::nothing;
        case ProjectLockState::free:
        case ProjectLockState::stale:
        case ProjectLockState::ours: return Reach::everything;
    }
    return Reach::nothing;
}

std::vector<fs::path> folders(const std::vector<std::string>& clipIds) {
    const fs::path cache(project_cache::kFolderName);
    std::vector<fs::path> out{fs::path(), "media", "selects", "reframes", cache};
    for (const project_cache::KindLayout& layout : project_cache::kKinds)
        if (!layout.folder.empty()) out.push_back(cache / layout.folder);
    for (const std::string& id : clipIds)
        if (safeComponent(id)) out.push_back(cache / project_cache::filmstripFolder(id));
    return out;
}

std::vector<Leftover> sweep(const fs::path& projectFile, const std::vector<std::string>& clipIds, Reach reach) {
    std::vector<Leftover> removed;
    if (reach == Reach::nothing) return removed;
    const fs::path projectFolder = projectFile.parent_path().empty() ? fs::path(".") : projectFile.parent_path();
    const FileDescriptor root = folder_below::openFolder(projectFolder);
    if (!root) return removed;
    const std::string projectFileName = projectFile.filename().string();
    for (const fs::path& relative : folders(clipIds)) {
        const FileDescriptor folder = folder_below::open(root.get(), relative);
        if (folder) sweepFolder(folder.get(), projectFolder, relative, projectFileName, reach, removed);
    }
    return removed;
}

QCoro::Task<> sweepInBackground(fs::path projectFile, std::vector<std::string> clipIds, Reach reach) {
    if (reach == Reach::nothing) {
        DORVIK_LOG_INFO(kLog) << "Temporary files left by other runs are kept: an instance of another machine has "
                                 "the project open.";
        co_return;
    }
    auto work = [projectFile, ids = std::move(clipIds), reach] { return sweep(projectFile, ids, reach); };
    const std::vector<Leftover> removed = co_await background::run(std::move(work));
    const fs::path folder = projectFile.parent_path();
    for (const Leftover& file : removed)
        DORVIK_LOG_INFO(kLog).noquote() << QStringLiteral("Removed %1 (%2 bytes), left by a run that ended before it "
                                                          "finished writing")
                                               .arg(QString::fromStdString(file.path.lexically_relative(folder).string()))
                                               .arg(file.bytes);
}

}  // namespace dorvik::leftover_sweep
