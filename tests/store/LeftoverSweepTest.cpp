#include "EndedProcess.h"
#include "LogCapture.h"
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include "model/ProjectCache.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/RunningProcess.h"
#include "platform/base/TemporaryName.h"
#include "store/LeftoverSweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;
using leftover_sweep::Reach;

const std::string kUuid = "0F3C2A9E-7B1D-4C55-9A0E-2B6D8C1F4E77";

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// The writer part of a temporary name of the current shape: a process of a machine and boot.
std::string writer(const std::string& pid, const std::string& machine = temporary_name::thisWriter().machine,
                   const std::string& boot = temporary_name::thisWriter().boot) {
    return pid + "-" + machine + "-" + boot;
}

// Tags of another machine sharing the drive, and of an earlier boot of this one.
const std::string kOtherMachine = "0123456789ab";
const std::string kEarlierBoot = "ba9876543210";

// A project folder with the temporary files a killed run (`dead`) and a running one (this process) leave in
// every folder the project writes, and files that only look like them.
struct KilledRun {
    TempDir dir;
    fs::path file = dir / "Trip.qvdorvik";
    std::string dead = std::to_string(endedProcess());
    std::string live = std::to_string(::getpid());
    std::vector<fs::path> deadFiles;     // the application's own names, of writers of this machine that have ended
    std::vector<fs::path> earlierShape;  // the earlier shape of the own names, naming an ended process alone
    std::vector<fs::path> kept;          // everything that must stay
    fs::path outside = dir / "elsewhere";

    KilledRun() {
        const fs::path cache(project_cache::kFolderName);
        for (const fs::path& folder :
             {fs::path(), fs::path("media"), fs::path("selects"), fs::path("reframes"), cache, cache / "thumbnails",
              cache / "transcripts", cache / project_cache::filmstripFolder("c1")}) {
            deadFiles.push_back(put(folder / (".tmp." + writer(dead) + "." + kUuid + ".MP4")));
            deadFiles.push_back(put(folder / (".tmp." + writer(dead) + "." + kUuid)));
            deadFiles.push_back(put(folder / (".clip.json.tmp-" + writer(dead) + "-" + kUuid)));
            // A process of an earlier boot has ended, whatever runs under its id now.
            deadFiles.push_back(put(folder / (".tmp." + writer(live, temporary_name::thisWriter().machine,
                                                               kEarlierBoot) + "." + kUuid + ".XML")));
            earlierShape.push_back(put(folder / (".tmp." + dead + "." + kUuid + ".MP4")));
            earlierShape.push_back(put(folder / (".clip.json.tmp-" + dead + "-" + kUuid)));
            kept.push_back(put(folder / (".tmp." + writer(live) + "." + kUuid + ".MP4")));
            kept.push_back(put(folder / (".clip.json.tmp-" + writer(live) + "-" + kUuid)));
            kept.push_back(put(folder / (".tmp." + live + "." + kUuid + ".MP4")));
            // Another machine's writer, whose process cannot be judged here.
            kept.push_back(put(folder / (".tmp." + writer(dead, kOtherMachine) + "." + kUuid + ".XML")));
            kept.push_back(put(folder / (".clip.json.tmp-" + writer(dead, kOtherMachine, kEarlierBoot) + "-" + kUuid)));
            // The shape of earlier versions' replacements: any six letters, which a user's name can have too.
            kept.push_back(put(folder / (".clip.json.tmp-" + dead + "-Ab12Cd")));
        }
        // Names a user chose, with any digits where a process id would be and any letters where the UUID is.
        for (const std::string& name : std::vector<std::string>{
                 ".notes.tmp-2024-backup", "media/.tmp.2024.mytake.MP4", "media/.rough.tmp-31999-review",
              ".notes.tmp-" + dead + "-backup", "media/.tmp." + dead + ".mytake.MP4",
              "media/.tmp." + dead + "." + kUuid + "x.MP4", "media/.tmp." + dead + ".x." + kUuid,
              "media/.tmp.0" + dead + "." + kUuid, ".Trip.qvdorvik.tmp-Ab12Cd", "media/clip.tmp." + dead + ".MP4",
              "media/.tmp." + dead, "media/.tmp.x" + dead + "." + kUuid, "media/.clip.tmp-" + dead + "-" + kUuid + ".jpg",
              "media/.tmp." + dead + "-" + kOtherMachine + "." + kUuid,
              "media/.tmp." + dead + "-ABCDEF012345-" + kEarlierBoot + "." + kUuid,
              "media/.tmp." + writer(dead) + "-x." + kUuid, "media/A001.MP4",
              "media/sub/.tmp." + writer(dead) + "." + kUuid + ".MP4"})
            kept.push_back(put(name));
        // A link with a leftover's name, and its target; a folder with one.
        kept.push_back(put("target.MP4"));
        const std::string leftover = ".tmp." + writer(dead) + "." + kUuid;
        fs::create_symlink(dir / "target.MP4", dir / "media" / (leftover + ".link"));
        kept.push_back(dir / "media" / (leftover + ".link"));
        fs::create_directories(dir / "media" / (leftover + ".dir"));
        kept.push_back(dir / "media" / (leftover + ".dir"));
        // A cache folder reached through a link is not entered.
        writeFile(outside / (leftover + ".jpg"), "x");
        kept.push_back(outside / (leftover + ".jpg"));
        fs::create_symlink(outside, dir / std::string(project_cache::kFolderName) / "subclip-thumbs");
        // Times say nothing of a writer: everything was last written two days ago.
        const timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            ::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW);
    }

    fs::path put(const fs::path& relative) {
        writeFile(dir / relative, "partial");
        return dir / relative;
    }
    std::vector<fs::path> sweep(Reach reach) const {
        std::vector<fs::path> removed;
        for (const leftover_sweep::Leftover& l : leftover_sweep::sweep(file, {"c1"}, reach)) removed.push_back(l.path);
        std::sort(removed.begin(), removed.end());
        return removed;
    }
    std::vector<fs::path> sorted(std::vector<fs::path> v) const {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST(LeftoverSweep, RemovesOnlyTheApplicationsOwnLeftoversOfEndedWriters) {
    {
        KilledRun run;
        std::vector<fs::path> ended = run.deadFiles;
        ended.insert(ended.end(), run.earlierShape.begin(), run.earlierShape.end());
        EXPECT_EQ(run.sweep(Reach::everyShape()), run.sorted(ended));
        for (const fs::path& p : ended) EXPECT_FALSE(present(p)) << p;
        for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
    }
    {
        // Beside an instance of another machine, a name that tells no machine may be that machine's.
        KilledRun run;
        EXPECT_EQ(run.sweep(Reach::namingTheirMachine()), run.sorted(run.deadFiles));
        for (const fs::path& p : run.earlierShape) EXPECT_TRUE(present(p)) << p;
        for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
    }
}

// A run's output folder that was listed once through its descriptor (the sweep lists through a copy, which shares the
// read offset) still gives up its leftovers.
TEST(LeftoverSweep, AFolderListedOnceStillLosesItsLeftovers) {
    KilledRun run;
    const FileDescriptor folder(::open(run.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    DIR* listed = ::fdopendir(::dup(folder.get()));
    ASSERT_NE(listed, nullptr);
    while (::readdir(listed) != nullptr) {
    }
    ::closedir(listed);
    std::vector<fs::path> removed;
    for (const leftover_sweep::Leftover& l : leftover_sweep::sweepFolder(folder.get(), run.dir.path(), {}))
        removed.push_back(l.path);
    std::vector<fs::path> ended;
    for (const fs::path& p : run.deadFiles)
        if (p.parent_path() == run.dir.path()) ended.push_back(p);
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(run.sorted(removed), run.sorted(ended));
}

// What the application's writers name their temporary files is what the sweep takes for its own.
TEST(LeftoverSweep, TakesTheWritersOwnShapesForItsOwn) {
    const temporary_name::Writer& self = temporary_name::thisWriter();
    EXPECT_EQ(self.pid, ::getpid());
    for (const std::string& name : {temporary_name::forNewFile(), temporary_name::forNewFile("MP4"),
                                    temporary_name::forReplacing("Trip.qvdorvik"),
                                    temporary_name::forReplacing(std::string(300, 'n') + ".json")}) {
        EXPECT_EQ(temporary_name::writerOf(name), self) << name;
        EXPECT_LE(name.size(), 255u) << name;
    }
    EXPECT_EQ(temporary_name::writerOf(".tmp.42." + kUuid), (temporary_name::Writer{42, {}, {}}));
}

TEST(LeftoverSweep, ReachFollowsTheLockFoundAtOpening) {
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::free, {}, false, {}}), Reach::everyShape());
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::stale, {}, false, {}}), Reach::everyShape());
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::otherProcess, {}, false, {}}), Reach::everyShape());
    for (const ProjectLockState state : {ProjectLockState::otherMachine, ProjectLockState::answered})
        EXPECT_EQ(leftover_sweep::reachFor({state, {}, true, {}}), Reach::namingTheirMachine());
}

// Opening a project beside another machine's live instance: that machine's pending camera sidecar, which may wait
// long for its clip and once carried the card's old time, stays; this machine's ended run's file goes.
TEST(LeftoverSweep, BesideAnotherMachinesInstanceItsPendingFilesStayWhateverTheirTimes) {
    KilledRun run;
    ProjectLockHolder there = project_lock::thisProcess();
    there.pid = ::getppid();
    there.startTicks = RunningProcess::startOf(there.pid).value();
    there.machine = "another machine's id";
    there.opened = static_cast<std::int64_t>(::time(nullptr));
    writeFile(project_lock::lockFile(run.file), project_lock::format(there));
    const fs::path pending = run.dir / "selects" / (".tmp." + writer("4242", kOtherMachine) + "." + kUuid + ".XML");
    writeFile(pending, "<x><Clip name=\"A001C003\"/></x>");
    const timespec cardTime[2] = {{*there.opened - 30 * 86400, 0}, {*there.opened - 30 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pending.c_str(), cardTime, 0), 0);

    StoreRig r;
    r.io->files[run.file] = makeProject(1);
    project_lock::setOpenQuestion([](const fs::path&, const ProjectLockInspection&) { return true; });
    await(r.store.open(run.file));
    project_lock::setOpenQuestion({});
    ASSERT_TRUE(r.store.project());
    EXPECT_TRUE(present(pending));
    for (const fs::path& p : run.deadFiles) EXPECT_FALSE(present(p)) << p;
    for (const fs::path& p : run.earlierShape) EXPECT_TRUE(present(p)) << p;
    for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
}

TEST(LeftoverSweep, OpeningAProjectRemovesAKilledImportsCopyAndLogsIt) {
    KilledRun run;
    StoreRig r;
    r.io->files[run.file] = makeProject(1);
    LogCapture log(QStringLiteral("com.quivane.dorvik.LeftoverSweep"));
    const std::string copy = "media/.tmp." + writer(run.dead) + "." + kUuid + ".MP4";
    await(r.store.open(run.file));
    EXPECT_FALSE(present(run.dir / copy));
    EXPECT_TRUE(present(run.dir / "media" / (".tmp." + writer(run.live) + "." + kUuid + ".MP4")));
    EXPECT_TRUE(log.messages().join('\n').contains(QString::fromStdString(copy))) << log.messages().join('\n').toStdString();
}

}  // namespace
}  // namespace dorvik
