/*
 * Drives the handoff engine with fake row operations, so the order of a run, its cancel stages,
 * its project files and its result can be checked without any media work. The fakes record what
 * each row was given and add to the lists in the run state, from which the result and the final
 * project are made. Hooks inside a row, or right after the destination is opened, let a test
 * cancel, read the stub or move folders at a known moment. The engine's callbacks point back into
 * the rig, so the rig has to outlive the engine.
 */
#include "handoff/SelectsHandoffEngine.h"

#include "handoff/HandoffRunState.h"
#include "model/ProjectFile.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/StandardPath.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <mutex>
#include <thread>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// Spelled out here and not taken from the engine, so a change to the stub's wording makes these
// tests fail.
constexpr const char* kMarker =
    "[Quivane Dorvik stub manifest \xE2\x80\x94 incomplete handoff. Rerun the handoff to populate.]";

// What a fake row saw when it ran.
struct RowCall {
    std::string id;
    // Counts from 0 across the whole run, while sequenceNumber counts from 1: the first row has 0
    // and 1, the fifth 4 and 5.
    int64_t rowIndex;
    int64_t sequenceNumber;
};

// Rows that succeed at once (or fail when their id is listed), recording what they were given; `during`
// runs inside each row, for a test to act while a row is in flight.
struct FakeRows {
    std::vector<RowCall> calls;
    // Rows with these ids report their failure through the state's failed list; they do not throw.
    std::set<std::string> failing;
    std::function<void(HandoffRunState&, const std::string& id)> during;

    // Does the work of both kinds of row. The call is recorded first, then the hook runs, and only
    // then is the outcome chosen, so a hook sees the state as the earlier rows left it. The cancel
    // token is not looked at: a row that has started runs to its end even after a hard cancel. A
    // failing row adds no package clip, which keeps it out of the final project.
    void succeed(HandoffRunState& state, const std::string& id, const std::string& fileName) {
        calls.push_back({id, state.rowIndex, state.sequenceNumber});
        if (during) during(state, id);
        if (failing.contains(id)) {
            state.failed.push_back({id, fileName, "Broken", false});
            return;
        }
        const auto path = (state.mediaFolder / fileName).string();
        state.succeeded.push_back({id, path, std::nullopt});
        // The final project takes its videos from these clips, in the order in which the rows
        // added them.
        VideoItem clip;
        clip.id = id;
        clip.sourcePath = path;
        clip.fileName = fileName;
        clip.parentFolder = "media";
        state.packageClips.push_back(clip);
    }

    // The lambdas hold a pointer to this object, so it must neither move nor go away while an
    // engine uses them. The failing ids and the hook are read when a row runs, so a test may still
    // set them after the engine has been built.
    HandoffServices services() {
        HandoffServices services;
        services.copyWholeClipRow = [this](HandoffRunState& state, const HandoffClip& clip) -> QCoro::Task<> {
            succeed(state, clip.video.id, clip.video.fileName);
            co_return;
        };
        services.extractSubclipRow = [this](HandoffRunState& state, const HandoffClip&,
                                            const Subclip& subclip) -> QCoro::Task<> {
            succeed(state, subclip.id, subclip.id + ".mp4");
            co_return;
        };
        // No LUT is found by default; a test that wants one carried puts in its own resolver.
        services.resolveLut = [](const std::string&) { return std::nullopt; };
        return services;
    }
};

// An id the project validator takes (upper-case UUID form) with a readable tail.
std::string uuidOf(int n) {
    char text[40];
    // The number is padded with zeros to the twelve digits of the last group: 11 gives
    // 00000000-0000-4000-8000-000000000011. That is 36 characters and a terminator, which fits the
    // buffer.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Builds a clip whose id and file name follow from its number. A subclip's number serves as both
// its id and its creation index, so clip and subclip numbers within one plan must all differ. No
// media file is made, because the fake rows do not read one.
HandoffClip clipOf(int n, bool whole, std::vector<int> subclipNumbers = {}) {
    HandoffClip clip;
    clip.video.id = uuidOf(n);
    clip.video.fileName = "C" + std::to_string(n) + ".mov";
    clip.isWholeClipSelected = whole;
    for (int s : subclipNumbers) {
        Subclip subclip;
        subclip.id = uuidOf(s);
        subclip.sourceVideoId = clip.video.id;
        subclip.creationIndex = s;
        clip.standaloneSubclips.push_back(subclip);
    }
    return clip;
}

// One test's destination, fake rows and collected reports. The destination is computed from dir,
// which therefore has to be declared before it, and is standardised because the tests compare it
// with paths the engine returns. Reports are only added, so a second run on the same rig would
// follow on from the first.
struct Rig {
    TempDir dir;
    fs::path destination = paths::standardized(dir.path()) / "Out";
    FakeRows rows;
    std::vector<HandoffProgress> reports;

    Rig() { fs::create_directories(destination); }

    HandoffPlan plan(std::vector<HandoffClip> clips, const std::string& name = "Trip") const {
        HandoffPlan plan;
        plan.destinationFolder = destination;
        plan.projectName = name;
        plan.clips = std::move(clips);
        return plan;
    }

    // Waits for the run to end and collects its reports on the way. This form is for tests that
    // need the engine itself, to cancel it, to give it other services or to look at its state
    // afterwards.
    HandoffResult run(SelectsHandoffEngine& engine, HandoffPlan plan) {
        return await(engine.run(std::move(plan), {}, [this](const HandoffProgress& p) { reports.push_back(p); }));
    }
    // Uses an engine that lives for this one call, with the plain fake services.
    HandoffResult run(HandoffPlan plan) {
        SelectsHandoffEngine engine(rows.services());
        return run(engine, std::move(plan));
    }
};

// Puts a result into one list of short texts, the succeeded rows first and then the failed ones.
// Order is kept within each group but not between them, so a failed row 21 comes after a later row
// 22 that succeeded.
std::vector<std::string> idsOf(const HandoffResult& result) {
    std::vector<std::string> ids;
    for (const auto& s : result.succeeded) ids.push_back("ok " + s.videoId);
    for (const auto& f : result.failed) ids.push_back((f.cancelled ? "cancelled " : "failed ") + f.videoId);
    return ids;
}

}  // namespace

TEST(SelectsHandoffEngineTest, EmptyPlanMakesTheSkeletonAndAnEmptyProject) {
    for (auto mode : {HandoffOutputMode::primaryOnly, HandoffOutputMode::primaryAndHd}) {
        Rig rig;
        auto plan = rig.plan({});
        plan.outputMode = mode;
        const auto result = rig.run(plan);

        const fs::path package = rig.destination / "Trip";
        EXPECT_EQ(result.packageFolder, package);
        EXPECT_EQ(result.projectFilePath, package / "Trip.qvdorvik");
        EXPECT_TRUE(result.succeeded.empty());
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(result.cancelledCount, 0);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.generalError, std::nullopt);
        for (const char* folder : {"media", ".qvdorvik-cache", ".qvdorvik-cache/thumbnails",
                                   ".qvdorvik-cache/subclip-thumbs"}) {
            EXPECT_TRUE(fs::is_directory(package / folder)) << folder;
        }
        // The HD folder is the one part of the skeleton checked here that depends on the output
        // mode.
        EXPECT_EQ(fs::is_directory(package / "media" / "HD"), mode == HandoffOutputMode::primaryAndHd);
        EXPECT_FALSE(fs::exists(package / "luts"));
        // The one report is for writing the final project; making the skeleton and the stub sends
        // none.
        ASSERT_EQ(rig.reports.size(), 1u);
        EXPECT_EQ(rig.reports[0],
                  (HandoffProgress{0, 0, "Trip.qvdorvik", HandoffProgress::Phase::writingProject, 0, 0, 0.0}));

        const Project project = ProjectFile::load(package / "Trip.qvdorvik");
        EXPECT_EQ(project.videos.size(), 0u);
        EXPECT_EQ(project.schemaVersion, 10);
    }
}

TEST(SelectsHandoffEngineTest, StubFirstThenTheFinalProject) {
    struct Case {
        std::optional<std::string> notes;
        std::string stubNotes;
    };
    // Where there are no notes, or empty ones, the stub carries the marker alone, without the
    // blank line that sets it off from real notes. The final project must still tell the two
    // apart, as its notes are compared with the plan's own value.
    const Case cases[] = {
        {"Day 1", std::string("Day 1\n\n") + kMarker},
        {std::nullopt, kMarker},
        {"", kMarker},
    };
    for (const auto& c : cases) {
        Rig rig;
        std::optional<Project> stub;
        // Reads the project file from inside the first row, when the stub is in place and the
        // final project has yet to replace it.
        rig.rows.during = [&](HandoffRunState& state, const std::string&) {
            if (!stub) stub = ProjectFile::load(state.projectFile);
        };
        // The rows are 1, 11, 21 and 22: clip 2 is not selected whole, so it has no row of its
        // own. Row 21 is made to fail below.
        auto plan = rig.plan({clipOf(1, true, {11}), clipOf(2, false, {21, 22})});
        plan.notes = c.notes;
        plan.shootDate = "2026-01-02";
        plan.clientOrSeries = "Client";
        plan.location = "Harbour";
        rig.rows.failing = {uuidOf(21)};
        const auto result = rig.run(plan);

        ASSERT_TRUE(stub);
        EXPECT_EQ(stub->notes, c.stubNotes);
        EXPECT_EQ(stub->videos.size(), 0u);
        EXPECT_EQ(stub->name, "Trip");
        EXPECT_EQ(stub->projectName, "Trip");

        ASSERT_TRUE(result.projectFilePath);
        const Project final = ProjectFile::load(*result.projectFilePath);
        EXPECT_NE(final.id, stub->id);
        EXPECT_EQ(final.notes, c.notes);
        EXPECT_EQ(final.createdAt, final.updatedAt);
        EXPECT_EQ(final.schemaVersion, 10);
        EXPECT_EQ(final.name, "Trip");
        EXPECT_EQ(final.projectName, "Trip");
        EXPECT_EQ(final.shootDate, "2026-01-02");
        EXPECT_EQ(final.clientOrSeries, "Client");
        EXPECT_EQ(final.location, "Harbour");
        EXPECT_TRUE(final.rootFolders.empty());
        std::vector<std::string> clipIds;
        for (const auto& clip : final.videos) clipIds.push_back(clip.id);
        // The failed row 21 is left out, and the others keep their row order.
        EXPECT_EQ(clipIds, (std::vector<std::string>{uuidOf(1), uuidOf(11), uuidOf(22)}));
        EXPECT_EQ(idsOf(result), (std::vector<std::string>{"ok " + uuidOf(1), "ok " + uuidOf(11), "ok " + uuidOf(22),
                                                           "failed " + uuidOf(21)}));
    }
}

// The package's project file, the stub and the final one, is written off the thread the run belongs to (the
// window's): a thousand clips' file and its syncs held the window for a second.
TEST(SelectsHandoffEngineTest, TheProjectFileIsWrittenOffTheRunsThread) {
    Rig rig;
    // The hook below runs on another thread than this one, so adding to the list is guarded. Once
    // the run has been awaited the list is read without the lock.
    std::mutex lock;
    std::vector<std::pair<std::string, std::thread::id>> writes;
    HandoffServices services = rig.rows.services();
    services.writeProjectFile = [&](const fs::path& file, std::string_view bytes) {
        {
            const std::lock_guard guard(lock);
            writes.emplace_back(file.filename().string(), std::this_thread::get_id());
        }
        // The hook takes the place of the engine's own writing, so it has to write the file itself
        // or there would be no project to load. The lock is released before this, so it is not
        // held during disk work.
        AtomicFileWriter::writeFile(file, bytes);
    };
    SelectsHandoffEngine engine(services);
    const auto result = rig.run(engine, rig.plan({clipOf(1, true), clipOf(2, true)}));
    ASSERT_TRUE(result.projectFilePath);
    EXPECT_EQ(ProjectFile::load(*result.projectFilePath).videos.size(), 2u);
    // One write is the stub and the other the final project, both to the same file name.
    ASSERT_EQ(writes.size(), 2u);
    for (const auto& [name, thread] : writes) {
        EXPECT_EQ(name, "Trip.qvdorvik");
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST(SelectsHandoffEngineTest, ATakenNameRenamesFolderFileAndProject) {
    Rig rig;
    // With this name taken, the package becomes (2), and it is the name actually reserved, not the
    // one in the plan, that goes into the file name, the project and the report.
    fs::create_directory(rig.destination / "Trip - Selects");
    const auto result = rig.run(rig.plan({clipOf(1, true)}, "Trip - Selects"));
    const fs::path package = rig.destination / "Trip - Selects (2)";
    EXPECT_EQ(result.packageFolder, package);
    EXPECT_EQ(result.projectFilePath, package / "Trip - Selects (2).qvdorvik");
    const Project project = ProjectFile::load(package / "Trip - Selects (2).qvdorvik");
    EXPECT_EQ(project.name, "Trip - Selects (2)");
    EXPECT_EQ(project.projectName, "Trip - Selects (2)");
    EXPECT_EQ(rig.reports.back().currentFilename, "Trip - Selects (2).qvdorvik");
    // The folder that was there first is passed over, not filled.
    EXPECT_TRUE(fs::is_empty(rig.destination / "Trip - Selects"));
}

TEST(SelectsHandoffEngineTest, RowsRunInOrderWithTheirIndexAndSequenceNumber) {
    Rig rig;
    // Rows go clip by clip, a whole clip before its own subclips. Clip 2 is not selected whole, so
    // its subclip 21 follows straight after 12.
    const auto result = rig.run(rig.plan({clipOf(1, true, {11, 12}), clipOf(2, false, {21}), clipOf(3, true)}));
    ASSERT_EQ(rig.rows.calls.size(), 5u);
    const std::vector<std::tuple<std::string, int64_t, int64_t>> expected{
        {uuidOf(1), 0, 1}, {uuidOf(11), 1, 2}, {uuidOf(12), 2, 3}, {uuidOf(21), 3, 4}, {uuidOf(3), 4, 5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::tuple(rig.rows.calls[i].id, rig.rows.calls[i].rowIndex, rig.rows.calls[i].sequenceNumber),
                  expected[i]);
    }
    // The last report counts the finished rows against the total, five of five, and names the
    // project file.
    EXPECT_EQ(rig.reports.back(),
              (HandoffProgress{5, 5, "Trip.qvdorvik", HandoffProgress::Phase::writingProject, 0, 0, 0.0}));
    EXPECT_EQ(result.succeeded.size(), 5u);
}

TEST(SelectsHandoffEngineTest, CancelRefusesEveryLaterRowWithOneEntryEach) {
    struct Case {
        const char* what;
        std::string cancelDuring;  // the row in flight when the request comes
        int requests;              // 1 graceful, 2 hard
        std::vector<std::string> expected;
        int64_t cancelledCount;
    };
    // Plan: whole 1 with subclip 11, whole 2 with subclips 21 and 22, subclip 31 of a clip not selected whole.
    const std::string c1 = uuidOf(1), s11 = uuidOf(11), c2 = uuidOf(2), s21 = uuidOf(21), s22 = uuidOf(22),
                      s31 = uuidOf(31);
    // In each case the row in flight ends as ok, after a hard cancel too, because the fake row
    // pays no attention to the token. What is tested is that rows not yet started are refused: of
    // six rows, a cancel during the second leaves four, and one during the first leaves five.
    const Case cases[] = {
        {"graceful during the second row",
         s11,
         1,
         {"ok " + c1, "ok " + s11, "cancelled " + c2, "cancelled " + s21, "cancelled " + s22, "cancelled " + s31},
         4},
        {"hard during the first row",
         c1,
         2,
         {"ok " + c1, "cancelled " + s11, "cancelled " + c2, "cancelled " + s21, "cancelled " + s22,
          "cancelled " + s31},
         5},
        {"during the last row refuses nothing", s31, 1,
         {"ok " + c1, "ok " + s11, "ok " + c2, "ok " + s21, "ok " + s22, "ok " + s31}, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        SelectsHandoffEngine engine(rig.rows.services());
        rig.rows.during = [&](HandoffRunState&, const std::string& id) {
            if (id != c.cancelDuring) return;
            for (int i = 0; i < c.requests; ++i) engine.cancel();
        };
        auto plan = rig.plan({clipOf(1, true, {11}), clipOf(2, true, {21, 22}), clipOf(3, false, {31})});
        const auto result = rig.run(engine, plan);

        EXPECT_EQ(idsOf(result), c.expected) << c.what;
        EXPECT_EQ(static_cast<int64_t>(result.succeeded.size() + result.failed.size()), plan.rowCount()) << c.what;
        EXPECT_EQ(result.cancelledCount, c.cancelledCount) << c.what;
        // The flag tells that a cancel was asked for, so it is set even when the request came
        // during the last row and refused nothing.
        EXPECT_TRUE(result.cancelled) << c.what;
        for (const auto& failure : result.failed) EXPECT_EQ(failure.error, "Cancelled") << c.what;
        ASSERT_TRUE(result.projectFilePath) << c.what;
        const Project project = ProjectFile::load(*result.projectFilePath);
        // Refused rows have an entry in the result but no video in the project.
        EXPECT_EQ(project.videos.size(), result.succeeded.size()) << c.what;
        EXPECT_EQ(engine.cancelToken(), nullptr);
    }
}

TEST(SelectsHandoffEngineTest, RefusedRowsAreNamedAsTheScreenShowsThem) {
    Rig rig;
    SelectsHandoffEngine engine(rig.rows.services());
    // Asks during the first row, so clip 2 and both its subclips are refused without their row
    // operations being called.
    rig.rows.during = [&](HandoffRunState&, const std::string&) { engine.cancel(); };
    auto plan = rig.plan({clipOf(1, true), clipOf(2, true, {3})});
    plan.clips[1].standaloneSubclips[0].creationIndex = 3;
    auto labelled = plan.clips[1].standaloneSubclips[0];
    labelled.id = uuidOf(4);
    labelled.label = "Ending";
    plan.clips[1].standaloneSubclips.push_back(labelled);
    const auto result = rig.run(engine, plan);
    // A whole clip goes by its file name and a subclip by its label, or by its creation index when
    // it has none. Both subclips here have index 3, yet only the one without a label is shown as
    // Subclip 3.
    EXPECT_EQ(result.failed, (std::vector<HandoffRowFailure>{{uuidOf(2), "C2.mov", "Cancelled", true},
                                                             {uuidOf(3), "Subclip 3", "Cancelled", true},
                                                             {uuidOf(4), "Ending", "Cancelled", true}}));
    // A refused row sends no report: only the final one follows the row that ran.
    EXPECT_EQ(rig.reports.size(), 1u);
}

TEST(SelectsHandoffEngineTest, LutsAreCarriedAfterTheRowsEvenWhenTheyFail) {
    Rig rig;
    writeFile(rig.dir / "lib" / "L.cube", "lut bytes");
    auto services = rig.rows.services();
    // Knows the single id L, which the plan's grade refers to; the default resolver of the fake
    // services would find nothing to carry.
    services.resolveLut = [&](const std::string& id) -> std::optional<fs::path> {
        if (id == "L") return rig.dir / "lib" / "L.cube";
        return std::nullopt;
    };
    SelectsHandoffEngine engine(services);
    auto plan = rig.plan({clipOf(1, true)});
    ColorAdjustment grade;
    grade.lutId = "L";
    plan.clips[0].video.colorAdjustment = grade;
    // The only row whose clip uses the LUT fails, and the LUT must reach the package all the same.
    rig.rows.failing = {uuidOf(1)};
    const auto result = rig.run(engine, plan);
    EXPECT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(readFile(rig.destination / "Trip" / "luts" / "L.cube"), "lut bytes");
    EXPECT_TRUE(fs::exists(rig.destination / "Trip" / "luts" / "README.txt"));
}

// The blocks go by how far the run gets: twice no package folder is reserved, then a folder is
// made but no stub, and last the rows are done but the final project cannot be written. Each has
// its own rig, so nothing left on disk by one can affect the next.
TEST(SelectsHandoffEngineTest, FailuresThatEndTheRun) {
    {
        Rig rig;
        auto plan = rig.plan({clipOf(1, true)});
        plan.destinationFolder = rig.destination / "missing";
        const auto result = rig.run(plan);
        EXPECT_EQ(result.packageFolder, std::nullopt);
        EXPECT_EQ(result.projectFilePath, std::nullopt);
        EXPECT_EQ(result.generalError, "Could not reserve package folder: " + (rig.destination / "missing").string() +
                                           ": No such file or directory");
        // Rows that were never started because the run ended early are not listed as failed; the
        // general error stands for them all.
        EXPECT_TRUE(result.succeeded.empty() && result.failed.empty());
        EXPECT_FALSE(result.cancelled);
        EXPECT_TRUE(rig.rows.calls.empty());
        EXPECT_TRUE(rig.reports.empty());
        // A destination that does not exist is reported and not created.
        EXPECT_FALSE(fs::exists(rig.destination / "missing"));
    }
    {
        Rig rig;
        // The name .. leads to the destination's parent, so the reservation is refused, and its
        // message is passed on behind the engine's own prefix.
        const auto result = rig.run(rig.plan({clipOf(1, true)}, ".."));
        EXPECT_EQ(result.generalError, "Could not reserve package folder: Refusing to write outside destination "
                                       "folder: child=" +
                                           rig.destination.parent_path().string() +
                                           " parent=" + rig.destination.string());
    }
    {
        // A package name that fits a folder but not the project file's name: the stub cannot be written.
        Rig rig;
        // With the usual limit of 255 bytes for one name, 250 characters fit as a folder, but
        // adding .qvdorvik makes 259, which does not fit as a file.
        const std::string longName(250, 'n');
        const auto result = rig.run(rig.plan({clipOf(1, true)}, longName));
        EXPECT_EQ(result.packageFolder, rig.destination / longName);
        EXPECT_EQ(result.projectFilePath, std::nullopt);
        ASSERT_TRUE(result.generalError);
        EXPECT_TRUE(result.generalError->starts_with("Could not create package skeleton: ")) << *result.generalError;
        EXPECT_TRUE(result.succeeded.empty() && result.failed.empty());
        EXPECT_TRUE(rig.rows.calls.empty());
        // The media folder is made before the stub is written, so it stays behind when the stub
        // fails.
        EXPECT_TRUE(fs::is_directory(rig.destination / longName / "media"));
    }
    {
        // The project file's place taken by a folder: the final write fails, the rows' work stays.
        Rig rig;
        SelectsHandoffEngine engine(rig.rows.services());
        rig.rows.during = [&](HandoffRunState& state, const std::string&) {
            // The stub already lies at this path and has to go first. The folder put there has
            // something in it, so the final project cannot simply take its place.
            fs::remove(state.projectFile);
            fs::create_directories(state.projectFile / "blocker");
            engine.cancel();
        };
        const auto result = rig.run(engine, rig.plan({clipOf(1, true), clipOf(2, true)}));
        EXPECT_EQ(result.packageFolder, rig.destination / "Trip");
        EXPECT_EQ(result.projectFilePath, std::nullopt);
        ASSERT_TRUE(result.generalError);
        EXPECT_TRUE(result.generalError->starts_with("Could not write project file: ")) << *result.generalError;
        // The outcome of each row is still told after the failed write, the refused one included.
        EXPECT_EQ(idsOf(result), (std::vector<std::string>{"ok " + uuidOf(1), "cancelled " + uuidOf(2)}));
        EXPECT_EQ(result.cancelledCount, 1);
        EXPECT_TRUE(result.cancelled);
        // A run that ends in an error still returns the engine to idle and drops its token.
        EXPECT_FALSE(engine.isRunning());
        EXPECT_EQ(engine.cancelToken(), nullptr);
    }
}

TEST(SelectsHandoffEngineTest, RunningStateAndTokenLastForTheRun) {
    Rig rig;
    SelectsHandoffEngine engine(rig.rows.services());
    // A request made while idle is not kept for later: the run below still finds its token at
    // stage none.
    engine.cancel();  // nothing to cancel yet
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.cancelToken(), nullptr);

    QSignalSpy changes(&engine, &SelectsHandoffEngine::isRunningChanged);
    std::vector<std::pair<bool, CancelStage>> seen;
    rig.rows.during = [&](HandoffRunState& state, const std::string&) {
        seen.emplace_back(engine.isRunning(), engine.cancelToken()->stage());
        // The row is given the engine's own token, so a cancel asked of the engine is seen by the
        // row in flight.
        EXPECT_EQ(engine.cancelToken(), state.token);
    };
    rig.run(engine, rig.plan({clipOf(1, true)}));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, CancelStage>>{{true, CancelStage::none}}));
    // The signal is sent once at the start and once at the end, each time with the new state as
    // its argument.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.cancelToken(), nullptr);
}

TEST(SelectsHandoffEngineTest, ARowThatThrowsStillLeavesItsOneEntry) {
    Rig rig;
    auto services = rig.rows.services();
    services.copyWholeClipRow = [](HandoffRunState&, const HandoffClip&) -> QCoro::Task<> {
        throw std::runtime_error("Disk fell off");
        // Not reached, but it makes the lambda a coroutine. The exception is therefore stored in
        // the task and comes out where the task is awaited, not from the call itself.
        co_return;
    };
    services.extractSubclipRow = {};  // no row operation at all
    SelectsHandoffEngine engine(services);
    const auto result = rig.run(engine, rig.plan({clipOf(1, true, {2})}));
    // Both failures become the text of the exception. The second comes from calling an empty
    // std::function, which throws std::bad_function_call, and the expected text is the one the GNU
    // standard library gives it.
    EXPECT_EQ(result.failed, (std::vector<HandoffRowFailure>{{uuidOf(1), "C1.mov", "Disk fell off", false},
                                                             {uuidOf(2), "Subclip 2", "bad_function_call", false}}));
    // A project is written even though no row succeeded.
    EXPECT_TRUE(result.projectFilePath);
}

// The destination the user chose, swapped for a link to a folder of someone else's right after the run opened it:
// nothing is made in the link's target, nor in the chosen folder where it now lies; the run says the destination
// is no longer reachable.
TEST(SelectsHandoffEngineTest, ADestinationSwappedForALinkRightAfterTheStartReceivesNothing) {
    Rig rig;
    const fs::path theirs = rig.dir / "theirs";
    const fs::path moved = rig.dir / "Out, moved aside";
    writeFile(theirs / "notes.txt", "their own");
    const auto before = listing(theirs);
    auto services = rig.rows.services();
    // Called when the run has opened the destination but has not reserved anything in it. From
    // here on the opened folder is the one now called moved, while its old path leads to the other
    // folder, so the two no longer agree.
    services.destinationOpened = [&](const fs::path& destination) {
        fs::rename(destination, moved);
        fs::create_directory_symlink(theirs, destination);
    };
    SelectsHandoffEngine engine(services);
    const HandoffResult result = rig.run(engine, rig.plan({clipOf(1, true)}));

    EXPECT_EQ(listing(theirs), before);
    // The opened folder could still be written to through its handle, so it has to be checked as
    // well as the link's target.
    EXPECT_TRUE(fs::is_empty(moved));
    EXPECT_EQ(result.packageFolder, std::nullopt);
    EXPECT_EQ(result.generalError, "Could not reserve package folder: the destination folder \u201C" +
                                       rig.destination.string() + "\u201D is no longer reachable");
    EXPECT_TRUE(rig.rows.calls.empty());
}

// A package folder that is no longer where it was made by the end of the run (its drive lazily unmounted, it or a
// folder above it moved) is written to its end through the folders opened, and the result says it is not there.
TEST(SelectsHandoffEngineTest, APackageNoLongerWhereItWasMadeIsToldInTheResult) {
    Rig rig;
    // The comparison case: a package left where it was made does not set the flag.
    EXPECT_FALSE(rig.run(rig.plan({clipOf(1, true)})).packageFolderUnreachable);

    Rig moving;
    const fs::path moved = moving.dir / "Moved";
    // The rename works only once, since the destination is gone afterwards, so the plan has a
    // single row to keep the hook from running again.
    moving.rows.during = [&](HandoffRunState&, const std::string&) { fs::rename(moving.destination, moved); };
    const HandoffResult result = moving.run(moving.plan({clipOf(1, true)}));
    EXPECT_TRUE(result.packageFolderUnreachable);
    // The result goes on naming the place where the package was made, not the one it was moved to,
    // which is why the flag is needed beside it.
    EXPECT_EQ(result.packageFolder, moving.destination / "Trip");
    EXPECT_TRUE(result.projectFilePath);
    EXPECT_TRUE(fs::exists(moved / "Trip" / "Trip.qvdorvik")) << "written on through the folders opened";
}
