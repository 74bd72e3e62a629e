#include "EndedProcess.h"
#include "LogCapture.h"
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include "model/ProjectCache.h"
#include "platform/base/TemporaryName.h"
#include "store/LeftoverSweep.h"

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

// A project folder with the temporary files a killed run (`dead`) and a running one (this process) leave in
// every folder the project writes, and files that only look like them.
struct KilledRun {
    TempDir dir;
    fs::path file = dir / "Trip.qvdorvik";
    std::string dead = std::to_string(endedProcess());
    std::string live = std::to_string(::getpid());
    std::vector<fs::path> deadFiles;  // the application's own names, of the ended process
    std::vector<fs::path> kept;       // everything that must stay
    fs::path outside = dir / "elsewhere";

    KilledRun() {
        const fs::path cache(project_cache::kFolderName);
        for (const fs::path& folder :
             {fs::path(), fs::path("media"), fs::path("selects"), fs::path("reframes"), cache, cache / "thumbnails",
              cache / "transcripts", cache / project_cache::filmstripFolder("c1")}) {
            deadFiles.push_back(put(folder / (".tmp." + dead + "." + kUuid + ".MP4")));
            deadFiles.push_back(put(folder / (".tmp." + dead + "." + kUuid)));
            deadFiles.push_back(put(folder / (".clip.json.tmp-" + dead + "-" + kUuid)));
            kept.push_back(put(folder / (".tmp." + live + "." + kUuid + ".MP4")));
            kept.push_back(put(folder / (".clip.json.tmp-" + live + "-" + kUuid)));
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
              "media/A001.MP4", "media/sub/.tmp." + dead + "." + kUuid + ".MP4"})
            kept.push_back(put(name));
        // A link with a leftover's name, and its target; a folder with one.
        kept.push_back(put("target.MP4"));
        fs::create_symlink(dir / "target.MP4", dir / "media" / (".tmp." + dead + "." + kUuid + ".link"));
        kept.push_back(dir / "media" / (".tmp." + dead + "." + kUuid + ".link"));
        fs::create_directories(dir / "media" / (".tmp." + dead + "." + kUuid + ".dir"));
        kept.push_back(dir / "media" / (".tmp." + dead + "." + kUuid + ".dir"));
        // A cache folder reached through a link is not entered.
        writeFile(outside / (".tmp." + dead + "." + kUuid + ".jpg"), "x");
        kept.push_back(outside / (".tmp." + dead + "." + kUuid + ".jpg"));
        fs::create_symlink(outside, dir / std::string(project_cache::kFolderName) / "subclip-thumbs");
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

TEST(LeftoverSweep, RemovesOnlyTheApplicationsOwnLeftoversOfEndedRuns) {
    {
        KilledRun run;
        EXPECT_EQ(run.sweep(Reach::goneProcesses()), run.sorted(run.deadFiles));
        for (const fs::path& p : run.deadFiles) EXPECT_FALSE(present(p)) << p;
        for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
    }
    {
        KilledRun run;
        EXPECT_TRUE(run.sweep(Reach::nothing()).empty());
        for (const fs::path& p : run.deadFiles) EXPECT_TRUE(present(p)) << p;
    }
}

// What the application's writers name their temporary files is what the sweep takes for its own.
TEST(LeftoverSweep, TakesTheWritersOwnShapesForItsOwn) {
    const std::int64_t self = ::getpid();
    for (const std::string& name : {temporary_name::forNewFile(), temporary_name::forNewFile("MP4"),
                                    temporary_name::forReplacing("Trip.qvdorvik"),
                                    temporary_name::forReplacing(std::string(300, 'n') + ".json")}) {
        EXPECT_EQ(temporary_name::writerOf(name), self) << name;
        EXPECT_LE(name.size(), 255u) << name;
    }
}

TEST(LeftoverSweep, ReachFollowsTheLockFoundAtOpening) {
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::free, {}}), Reach::goneProcesses());
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::stale, {}}), Reach::goneProcesses());
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::otherProcess, {}}), Reach::goneProcesses());
    // Records of other machines: what is older than the first of their openings, a minute to spare; nothing when
    // one of them does not tell it.
    for (const ProjectLockState state : {ProjectLockState::otherMachine, ProjectLockState::answered}) {
        EXPECT_EQ(leftover_sweep::reachFor({state, {}, true, 1'700'000'000}), Reach::modifiedBeforeTime(1'699'999'940));
        EXPECT_EQ(leftover_sweep::reachFor({state, {}, true, std::nullopt}), Reach::nothing());
    }
}

// Next to an instance of another machine, only what was last written before it opened the project goes.
TEST(LeftoverSweep, BesideAnotherMachineOnlyWhatIsOlderThanItsOpeningGoes) {
    KilledRun run;
    const std::int64_t opened = static_cast<std::int64_t>(::time(nullptr));
    const timespec before[2] = {{opened - 7200, 0}, {opened - 7200, 0}};
    const std::vector<fs::path> older{run.deadFiles[0], run.deadFiles[4]};
    for (const fs::path& p : older) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), before, 0), 0);
    EXPECT_EQ(run.sweep(Reach::modifiedBeforeTime(opened - 60)), run.sorted(older));
    for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
}

TEST(LeftoverSweep, OpeningAProjectRemovesAKilledImportsCopyAndLogsIt) {
    KilledRun run;
    StoreRig r;
    r.io->files[run.file] = makeProject(1);
    LogCapture log(QStringLiteral("com.quivane.dorvik.LeftoverSweep"));
    const fs::path copy = run.dir / "media" / (".tmp." + run.dead + "." + kUuid + ".MP4");
    await(r.store.open(run.file));
    EXPECT_FALSE(present(copy));
    EXPECT_TRUE(present(run.dir / "media" / (".tmp." + run.live + "." + kUuid + ".MP4")));
    EXPECT_TRUE(log.messages().join('\n').contains(QString::fromStdString("media/.tmp." + run.dead + "." + kUuid + ".MP4")))
        << log.messages().join('\n').toStdString();
}

}  // namespace
}  // namespace dorvik
