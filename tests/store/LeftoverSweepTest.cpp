#include "EndedProcess.h"
#include "LogCapture.h"
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include "model/ProjectCache.h"
#include "store/LeftoverSweep.h"

#include <unistd.h>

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
    std::vector<fs::path> deadFiles;   // names of the ended process
    std::vector<fs::path> kept;        // everything that must stay whatever the reach
    fs::path oldProjectWrite = dir / ".Trip.qvdorvik.tmp-Ab12Cd";  // names no process
    fs::path outside = dir / "elsewhere";

    KilledRun() {
        const fs::path cache(project_cache::kFolderName);
        for (const fs::path& folder :
             {fs::path(), fs::path("media"), fs::path("selects"), fs::path("reframes"), cache, cache / "thumbnails",
              cache / "transcripts", cache / project_cache::filmstripFolder("c1")}) {
            deadFiles.push_back(put(folder / (".tmp." + dead + "." + kUuid + ".MP4")));
            deadFiles.push_back(put(folder / (".clip.json.tmp-" + dead + "-Ab12Cd")));
            kept.push_back(put(folder / (".tmp." + live + "." + kUuid + ".MP4")));
            kept.push_back(put(folder / (".clip.json.tmp-" + live + "-Ab12Cd")));
        }
        put(oldProjectWrite);
        for (const std::string& name : std::vector<std::string>{"clip.tmp." + dead + ".MP4", ".tmp." + dead, ".tmp.x" + dead + ".MP4", ".Trip.qvdorvik.tmp-Ab12Cd",
              ".clip.tmp-" + dead + "-Ab12C", ".clip.tmp-" + dead + "-Ab12Cd.jpg", "A001.MP4", "sub/.tmp." + dead + ".x.MP4"})
            kept.push_back(put(fs::path("media") / name));
        kept.push_back(put(".Other.qvdorvik.tmp-Ab12Cd"));  // another project's write in the same folder
        // A link with a leftover's name, and its target; a folder with one.
        kept.push_back(put("target.MP4"));
        fs::create_symlink(dir / "target.MP4", dir / "media" / (".tmp." + dead + ".link.MP4"));
        kept.push_back(dir / "media" / (".tmp." + dead + ".link.MP4"));
        fs::create_directories(dir / "media" / (".tmp." + dead + ".dir"));
        kept.push_back(dir / "media" / (".tmp." + dead + ".dir"));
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

TEST(LeftoverSweep, RemovesOnlyTheLeftoversOfEndedRunsInTheProjectsFolders) {
    {
        KilledRun run;
        std::vector<fs::path> expected = run.deadFiles;
        expected.push_back(run.oldProjectWrite);
        EXPECT_EQ(run.sweep(Reach::everything), run.sorted(expected));
        for (const fs::path& p : expected) EXPECT_FALSE(present(p)) << p;
        for (const fs::path& p : run.kept) EXPECT_TRUE(present(p)) << p;
    }
    {
        // Another running instance has the project open: what names no process may still be its own.
        KilledRun run;
        EXPECT_EQ(run.sweep(Reach::goneProcessesOnly), run.sorted(run.deadFiles));
        EXPECT_TRUE(present(run.oldProjectWrite));
    }
    {
        KilledRun run;
        EXPECT_TRUE(run.sweep(Reach::nothing).empty());
        for (const fs::path& p : run.deadFiles) EXPECT_TRUE(present(p)) << p;
    }
}

TEST(LeftoverSweep, ReachFollowsTheLockFoundAtOpening) {
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::free, {}}), Reach::everything);
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::stale, {}}), Reach::everything);
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::otherProcess, {}}), Reach::goneProcessesOnly);
    EXPECT_EQ(leftover_sweep::reachFor({ProjectLockState::otherMachine, {}}), Reach::nothing);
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
