#include "store/LeftoverSweep.h"

#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

namespace dorvik::leftover_sweep {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "LeftoverSweep";

// The process that wrote `name`, when it is one of the application's temporary files and that process is gone.
bool leftByGoneProcess(std::string_view name) {
    const std::optional<std::int64_t> writer = temporary_name::writerOf(name);
    return writer && !project_lock::processRunning(*writer);
}

// Two seconds for the coarse times of FAT drives, and some for a share whose server's clock was set back.
constexpr std::int64_t kClockMargin = 60;

void sweepFolder(int folder, const fs::path& projectFolder, const fs::path& relative, const Reach& reach,
                 std::vector<Leftover>& removed) {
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
        if (!leftByGoneProcess(name)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (reach.modifiedBefore && !(std::int64_t(st.st_mtim.tv_sec) < *reach.modifiedBefore)) continue;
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
    if (!found.otherMachines) return Reach::goneProcesses();
    if (!found.otherMachinesSince) return Reach::nothing();
    return Reach::modifiedBeforeTime(*found.otherMachinesSince - kClockMargin);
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
    if (!reach.sweeps) return removed;
    const fs::path projectFolder = projectFile.parent_path().empty() ? fs::path(".") : projectFile.parent_path();
    const FileDescriptor root = OpenFolder::descriptorFollowingLinks(projectFolder);
    if (!root) return removed;
    for (const fs::path& relative : folders(clipIds)) {
        const FileDescriptor folder = OpenFolder::descriptorBelowNoLinks(root.get(), relative);
        if (folder) sweepFolder(folder.get(), projectFolder, relative, reach, removed);
    }
    return removed;
}

std::vector<Leftover> sweepFolder(int folder, const fs::path& shown, std::chrono::seconds untouchedFor) {
    std::vector<Leftover> removed;
    try {
        const Reach reach = untouchedFor.count() > 0
                                ? Reach::modifiedBeforeTime(std::int64_t(::time(nullptr)) - untouchedFor.count())
                                : Reach::goneProcesses();
        sweepFolder(folder, shown, {}, reach, removed);
    } catch (const std::exception&) {
    }
    return removed;
}

QCoro::Task<> sweepInBackground(fs::path projectFile, std::vector<std::string> clipIds, Reach reach) {
    if (!reach.sweeps) {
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
