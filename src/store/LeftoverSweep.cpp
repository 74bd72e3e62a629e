/*
 * Deletes temporary files whose names show that their writer has ended. sweep() opens the project
 * folder, then each folder from folders() below it, and passes the descriptors to the inner
 * sweepFolder, which judges the name first, then file type and age, before it unlinks. The public
 * sweepFolder runs the same loop on one folder the caller has opened. sweepInBackground runs
 * sweep() on a worker and logs the result once it is back.
 */
#include "store/LeftoverSweep.h"

#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/RunningProcess.h"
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

// Whether `name` is one of the application's temporary files whose writer is known to have ended.
bool leftByEndedWriter(std::string_view name, const Reach& reach) {
    const std::optional<temporary_name::Writer> writer = temporary_name::writerOf(name);
    if (!writer) return false;
    // A name of the earlier shape tells no machine; one of the current shape tells its machine and boot in short.
    const temporary_name::Writer& self = temporary_name::thisWriter();
    // Without earlierShapes, a name that tells no machine is kept; a name that tells one must
    // match this machine, whatever the reach.
    if (writer->machine.empty() ? !reach.earlierShapes : writer->machine != self.machine) return false;
    // No process survives a restart, so a different boot settles it without the process id, which
    // may by now belong to another program.
    if (!writer->machine.empty() && writer->boot != self.boot) return true;
    // The name tells no start of its writer: its id is judged alone.
    const RunningProcess& here = RunningProcess::self();
    return RunningProcess{writer->pid, here.machine, here.boot, 0}.endedHere();
}

// `untouchedSince`: files changed at or after it are kept as well.
void sweepFolder(int folder, const fs::path& projectFolder, const fs::path& relative, const Reach& reach,
                 std::optional<std::int64_t> untouchedSince, std::vector<Leftover>& removed) {
    // The listing reads through its own opening of the folder (a copy of the descriptor would share its read offset
    // with every other listing); removals go through the folder's.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    // fdopendir takes over the descriptor only when it succeeds; on failure it has to be closed
    // here.
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!leftByEndedWriter(name, reach)) continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link fails the regular-file test and
        // is kept.
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // With a limit of 6400, a file changed at second 6399 goes on to removal and one changed
        // at 6400 is kept.
        if (untouchedSince && !(std::int64_t(st.st_mtim.tv_sec) < *untouchedSince)) continue;
        if (::unlinkat(folder, entry->d_name, 0) != 0) continue;
        removed.push_back({projectFolder / relative / std::string(name), static_cast<std::uint64_t>(st.st_size)});
    }
    ::closedir(dir);
}

// Clip ids become part of a folder path: ".." or "a/b" could lead to another folder, and a NUL
// would cut the path short in a system call.
bool safeComponent(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

}  // namespace

Reach reachFor(const ProjectLockInspection& found) {
    return found.otherMachines ? Reach::namingTheirMachine() : Reach::everyShape();
}

std::vector<fs::path> folders(const std::vector<std::string>& clipIds) {
    const fs::path cache(project_cache::kFolderName);
    std::vector<fs::path> out{fs::path(), "media", "selects", "reframes", cache};
    // A kind with an empty folder name would list the cache folder a second time.
    for (const project_cache::KindLayout& layout : project_cache::kKinds)
        if (!layout.folder.empty()) out.push_back(cache / layout.folder);
    for (const std::string& id : clipIds)
        if (safeComponent(id)) out.push_back(cache / project_cache::filmstripFolder(id));
    return out;
}

std::vector<Leftover> sweep(const fs::path& projectFile, const std::vector<std::string>& clipIds, Reach reach) {
    std::vector<Leftover> removed;
    // A bare file name such as "film.json" has no parent path; "." gives the open call a folder to
    // work with.
    const fs::path projectFolder = projectFile.parent_path().empty() ? fs::path(".") : projectFile.parent_path();
    const FileDescriptor root = OpenFolder::descriptorFollowingLinks(projectFolder);
    if (!root) return removed;
    for (const fs::path& relative : folders(clipIds)) {
        const FileDescriptor folder = OpenFolder::descriptorBelowNoLinks(root.get(), relative);
        if (folder) sweepFolder(folder.get(), projectFolder, relative, reach, std::nullopt, removed);
    }
    return removed;
}

std::vector<Leftover> sweepFolder(int folder, const fs::path& shown, std::chrono::seconds untouchedFor) {
    std::vector<Leftover> removed;
    try {
        std::optional<std::int64_t> untouchedSince;
        // A zero or negative age sets no limit. One hour at clock second 10000 gives 6400.
        if (untouchedFor.count() > 0) untouchedSince = std::int64_t(::time(nullptr)) - untouchedFor.count();
        sweepFolder(folder, shown, {}, Reach::namingTheirMachine(), untouchedSince, removed);
    } catch (const std::exception&) {
    }
    // The list is filled in place, so files removed before an exception are still reported.
    return removed;
}

QCoro::Task<> sweepInBackground(fs::path projectFile, std::vector<std::string> clipIds, Reach reach) {
    // The path is copied, not moved, because it is needed again after the wait to shorten the
    // logged paths.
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
