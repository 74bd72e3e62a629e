// The run with its real rows on tiny generated clips: the stub, the final project and a cancel mid-run.
#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "platform/WorkerPool.h"
#include "model/ProjectFile.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// A source card, a destination and the real colour services under one temporary root. Members are
// initialised in the order they are declared: root comes from dir, card and out come from root,
// and colors is built from pool and luts, so this order has to be kept.
struct Rig {
    TempDir dir;
    fs::path root = paths::standardized(dir.path());
    fs::path card = root / "card";
    fs::path out = root / "out";
    WorkerPool pool{1};
    LUTStore luts{root / "LUTs"};
    ColorRenderService colors{pool, luts};

    Rig() {
        fs::create_directories(card);
        fs::create_directories(out);
    }

    // Writes a real clip file to the card and describes it to match: the size is read back from
    // the file and the duration repeats the one second given to the generator. The clip is
    // selected whole, so it gives one row for itself and one for each subclip.
    HandoffClip clip(const std::string& name, int subclips) const {
        const fs::path file = card / name;
        generateTestClip(file, 1.0, 64, 36);
        HandoffClip clip;
        clip.video.id = newUuidString();
        clip.video.sourcePath = file.string();
        clip.video.fileName = name;
        clip.video.parentFolder = card.string();
        clip.video.durationSeconds = 1.0;
        clip.video.fileSizeBytes = static_cast<int64_t>(fs::file_size(file));
        clip.isWholeClipSelected = true;
        for (int i = 1; i <= subclips; ++i) {
            Subclip subclip;
            subclip.id = newUuidString();
            subclip.sourceVideoId = clip.video.id;
            // The cut has to lie inside the one-second clip; 0.2 to 0.6 leaves material on both
            // sides.
            subclip.inSeconds = 0.2;
            subclip.outSeconds = 0.6;
            subclip.creationIndex = i;
            clip.standaloneSubclips.push_back(subclip);
        }
        return clip;
    }

    // Two whole clips with two and one subclips make 2 + 3 = 5 rows, the number the tests below
    // count on.
    HandoffPlan plan(ExportBatch::Mode mode) const {
        HandoffPlan plan;
        plan.sourceProjectFilePath = (root / "Source.qvdorvik").string();
        plan.sourceCacheRoot = root / ".qvdorvik-cache";
        plan.destinationFolder = out;
        plan.projectName = "Trip";
        plan.notes = "Day 1";
        plan.mode = mode;
        plan.clips = {clip("A001.mp4", 2), clip("B002.mp4", 1)};
        return plan;
    }
};

}  // namespace

TEST(PackageRun, TheStubComesFirstAndTheFinalProjectReplacesIt) {
    Rig rig;
    SelectsHandoffEngine engine(SelectsHandoffEngine::standardServices(rig.colors, rig.luts, {}));
    const fs::path projectFile = rig.out / "Trip" / "Trip.qvdorvik";
    std::optional<Project> stub;
    const auto plan = rig.plan(ExportBatch::Mode::fastCopy);
    // The progress callback is the way to look into a run. At the first report the rows are not
    // done and the final project is not written, so the file loaded here is the stub; later
    // reports leave the stored copy alone.
    const auto result = await(engine.run(plan, {rig.card.string()}, [&](const HandoffProgress&) {
        if (!stub) stub = ProjectFile::load(projectFile);
    }));
    QCoreApplication::processEvents();

    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->notes, "Day 1\n\n[Quivane Dorvik stub manifest \xE2\x80\x94 incomplete handoff. Rerun the handoff to "
                           "populate.]");
    EXPECT_EQ(stub->videos.size(), 0u);
    EXPECT_EQ(stub->schemaVersion, 10);

    ASSERT_EQ(result.failed, std::vector<HandoffRowFailure>{});
    ASSERT_EQ(result.projectFilePath, projectFile);
    const Project final = ProjectFile::load(projectFile);
    // The final project has an id of its own; it is not the stub with its videos filled in.
    EXPECT_NE(final.id, stub->id);
    EXPECT_EQ(final.schemaVersion, 10);
    EXPECT_EQ(final.notes, "Day 1");
    EXPECT_EQ(final.createdAt, final.updatedAt);
    EXPECT_EQ(final.videos.size(), 5u);
    EXPECT_EQ(final.filePath, projectFile.string());
}

TEST(PackageRun, ACancelMidRunLeavesOneEntryPerRowAndAProjectOfWhatWasDone) {
    struct Case {
        const char* what;
        ExportBatch::Mode mode;
        int requests;  // at the first report of the first row
        std::size_t succeeded;
    };
    // With five rows, one request lets the first row finish, which leaves 1 succeeded and 4
    // cancelled. Two requests stop it as well, which leaves 0 succeeded and 5 cancelled.
    const Case cases[] = {
        {"graceful: the copy in flight finishes", ExportBatch::Mode::fastCopy, 1, 1},
        {"hard: the transcode in flight stops", ExportBatch::Mode::accurateTranscode, 2, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        SelectsHandoffEngine engine(SelectsHandoffEngine::standardServices(rig.colors, rig.luts, {}));
        const auto plan = rig.plan(c.mode);
        bool asked = false;
        const auto result = await(engine.run(plan, {rig.card.string()}, [&](const HandoffProgress&) {
            // Only the first report may ask. A further call from a later report would turn the
            // graceful case into a hard one.
            if (asked) return;
            asked = true;
            for (int i = 0; i < c.requests; ++i) engine.cancel();
        }));
        QCoreApplication::processEvents();

        ASSERT_EQ(result.generalError, std::nullopt) << c.what;
        // Cancelled rows are kept in the failed list, so the two lists together must account for
        // each row of the plan.
        EXPECT_EQ(static_cast<int64_t>(result.succeeded.size() + result.failed.size()), plan.rowCount()) << c.what;
        EXPECT_EQ(result.succeeded.size(), c.succeeded) << c.what;
        EXPECT_EQ(result.cancelledCount, plan.rowCount() - static_cast<int64_t>(c.succeeded)) << c.what;
        EXPECT_TRUE(result.cancelled) << c.what;
        for (const auto& failure : result.failed) EXPECT_EQ(failure.error, "Cancelled") << c.what;
        ASSERT_TRUE(result.projectFilePath) << c.what;
        // The project is written after either kind of cancel, even when it has no videos to hold.
        EXPECT_EQ(ProjectFile::load(*result.projectFilePath).videos.size(), c.succeeded) << c.what;
    }
}

// Whoever can write into the destination (a shared drive, a card that keeps no permissions) can add entries to the
// package folder the moment it appears. A "media", "luts" or cache folder planted there as a link to a folder of
// the user's receives nothing, and the user's files behind it, named as the package's files would be, stay as they
// were; a refused skeleton names the link.
TEST(PackageRun, LinksPlantedInTheNewPackageFolderReceiveNothing) {
    struct Case {
        const char* link;
        ExportBatch::Mode mode;
        // True where the link takes the place of a folder the skeleton needs. The luts folder is
        // made later, when there is a LUT to carry, so a link there costs the LUT and not the run.
        bool refusesTheRun;
    };
    const Case cases[] = {
        {"media", ExportBatch::Mode::fastCopy, true},
        {"media", ExportBatch::Mode::accurateTranscode, true},
        {".qvdorvik-cache", ExportBatch::Mode::fastCopy, true},
        {"luts", ExportBatch::Mode::fastCopy, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + (c.mode == ExportBatch::Mode::fastCopy ? ", copied" : ", transcoded"));
        Rig rig;
        const fs::path theirs = rig.root / "theirs";
        const std::map<std::string, std::string> usersFiles{{"A001.mp4", "the user's A001"},
                                                            {"A001.mov", "the user's A001 (mov)"},
                                                            {"README.txt", "the user's notes"},
                                                            {"Warm.cube", "the user's look"}};
        for (const auto& [name, bytes] : usersFiles) writeFile(theirs / name, bytes);
        const fs::path cube = rig.root / "library" / "Warm.cube";
        writeFile(cube, "LUT_3D_SIZE 2");

        HandoffServices services = SelectsHandoffEngine::standardServices(rig.colors, rig.luts, {});
        // Each id resolves to the same library file, so nothing has to be put into the rig's own
        // LUT store.
        services.resolveLut = [cube](const std::string&) { return std::optional<fs::path>(cube); };
        // Called once the package folder exists but before the skeleton is made inside it, so the
        // link is already there when the run comes to create its folders.
        services.packageFolderMade = [&](const fs::path& package) { fs::create_directory_symlink(theirs, package / c.link); };
        SelectsHandoffEngine engine(services);
        HandoffPlan plan = rig.plan(c.mode);
        // Without a look on one of the clips the run would have no LUT to carry, and the luts case
        // would pass without trying to write anything.
        ColorAdjustment look;
        look.lutId = "Warm";
        plan.clips[0].video.colorAdjustment = look;
        const auto result = await(engine.run(plan, {rig.card.string()}, {}));
        QCoreApplication::processEvents();

        // Comparing the whole folder as a map catches a file that was added, changed or removed; a
        // new folder would show up as an extra entry.
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(theirs))
            found[entry.path().filename()] = entry.is_regular_file() ? readFile(entry.path()) : "(no file)";
        EXPECT_EQ(found, usersFiles) << "the link's folder was written into";
        const fs::path package = rig.out / "Trip";
        // The link is still a link: the run neither removed it nor put a real folder in its place.
        EXPECT_TRUE(fs::is_symlink(package / c.link));
        if (c.refusesTheRun) {
            ASSERT_TRUE(result.generalError);
            EXPECT_NE(result.generalError->find("Could not create package skeleton: "), std::string::npos)
                << *result.generalError;
            EXPECT_NE(result.generalError->find("is a link to " + theirs.string()), std::string::npos)
                << *result.generalError;
            EXPECT_TRUE(result.succeeded.empty());
        } else {
            // Leaving out a LUT fails neither the run nor the row that uses it; all rows succeed
            // and the loss is told in droppedLuts alone.
            EXPECT_EQ(result.generalError, std::nullopt);
            EXPECT_EQ(result.failed, std::vector<HandoffRowFailure>{});
            EXPECT_EQ(int64_t(result.succeeded.size()), plan.rowCount());
            // The LUT left out says so, naming the link.
            EXPECT_EQ(result.droppedLuts, std::vector<std::string>{"Warm.cube: Failed to write " +
                                                                   (package / "luts").string() + ": it is a link to " +
                                                                   theirs.string()});
        }
    }
}
