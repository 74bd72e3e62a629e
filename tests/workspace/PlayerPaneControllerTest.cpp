#include "workspace/PlayerPaneController.h"
#include "workspace/PlayerEngineKeyPlayer.h"
#include "workspace/Transport.h"

#include "model/ContentHasher.h"
#include "platform/base/StandardPath.h"
#include "review/FilmstripService.h"
#include "store/MediaSourceGuard.h"
#include "workspace/FilmstripFrames.h"
#include "workspace/WorkspaceRig.h"

#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cmath>
#include <coroutine>
#include <map>

using namespace dorvik;
using namespace dorvik::test;
using namespace dorvik::workspace_test;
namespace fs = std::filesystem;

namespace {

// Holds whoever awaits it until the test opens it. Copies share the state (an awaitable may be copied on its
// way into the coroutine).
class Latch {
public:
    bool await_ready() const noexcept { return state_->open; }
    void await_suspend(std::coroutine_handle<> awaiting) { state_->waiting.push_back(awaiting); }
    void await_resume() const noexcept {}
    void open() {
        state_->open = true;
        const auto waiting = std::exchange(state_->waiting, {});
        for (auto handle : waiting) handle.resume();
    }
    bool hasWaiters() const { return !state_->waiting.empty(); }

private:
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the event loop until `done` holds; false after a generous time (the sanitizer build is slow).
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Frames that exist only as names; a clip listed in `held` waits for its latch, and a raised stop flag ends
// the wait with TaskCancelled, as the real service does.
class FakeFrames : public FilmstripFrames {
public:
    QCoro::Task<std::vector<fs::path>> generateFrames(fs::path source, std::string clipId, fs::path cacheRoot,
                                                      StopFlagPtr stop) override {
        generated.push_back(clipId);
        (void)source;
        if (auto it = held.find(clipId); it != held.end()) co_await *it->second;
        if (stop) stop->throwIfStopRequested();
        co_return framesFor(cacheRoot, clipId);
    }
    QCoro::Task<> colorizeFrames(std::vector<fs::path> frames, std::optional<ColorAdjustment> grade,
                                 StopFlagPtr) override {
        ++colorized;
        for (const auto& frame : frames)
            if (grade && grade->enabled) writeFile(FilmstripService::colorCopy(frame), "graded");
        co_return;
    }
    static std::vector<fs::path> framesFor(const fs::path& root, const std::string& clipId) {
        std::vector<fs::path> frames;
        for (int i = 0; i < 2; ++i) frames.push_back(root / clipId / ("frame-0" + std::to_string(i) + ".jpg"));
        return frames;
    }

    std::map<std::string, Latch*> held;
    std::vector<std::string> generated;
    int colorized = 0;
};

const std::string kA = "0A0A0A0A-0000-4000-8000-00000000000A";
const std::string kB = "0B0B0B0B-0000-4000-8000-00000000000B";

class PlayerPaneControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TempDir;
        clipA_ = makeClip(*media_, "a.mp4", 1.0);
        clipB_ = makeClip(*media_, "b.mp4", 1.0);
    }
    static void TearDownTestSuite() { delete media_; }

    PlayerPaneControllerTest() {
        Project p = ws.project();
        p.filePath = (project.path() / "Shoot.qvdorvik").string();
        ws.rig.store.setProject(p);
    }
    ~PlayerPaneControllerTest() override {
        // Loads resume on this thread: let them end before the objects they use go.
        EXPECT_TRUE(waitUntil([&] { return controller.loadsInFlight() == 0; }));
    }
    static VideoItem clipAt(const std::string& id, const fs::path& source, std::vector<Subclip> subclips = {}) {
        VideoItem v = clip(id, std::move(subclips));
        v.sourcePath = source.string();
        return v;
    }
    void select(const std::string& id) { ws.view.selectClip(ws.clipById(id)); }
    void editClip(const std::string& id, const std::function<void(VideoItem&)>& edit) {
        Project p = ws.project();
        p.videos.editById(id, edit);
        ws.rig.store.setProject(p);
    }
    PlayerEngine& engine() { return ws.view.engine(); }

    static inline TempDir* media_ = nullptr;
    static inline fs::path clipA_, clipB_;
    TempDir project;
    WorkspaceRig ws{{clipAt(kA, clipA_, {sub("SA", 1, 0.25, 0.75)}), clipAt(kB, clipB_, {sub("SB", 1, 0.5, 0.9)}),
                     clipAt("not-a-uuid", clipA_)}};
    std::map<fs::path, Latch*> slowCompositions;
    std::vector<std::pair<fs::path, std::optional<int>>> compositions;
    FakeFrames frames;
    int pauses = 0;
    Latch* pauseGate = nullptr;  // holds the waits for readiness while set
    PlayerPaneController controller{
        ws.view,
        [this](fs::path url, std::optional<ColorAdjustment>,
               std::optional<int> rotation) -> QCoro::Task<std::optional<VideoComposition>> {
            compositions.emplace_back(url, rotation);
            if (auto it = slowCompositions.find(url); it != slowCompositions.end()) co_await *it->second;
            co_return std::nullopt;
        },
        frames, [this](std::chrono::milliseconds) -> QCoro::Task<> {
            ++pauses;
            if (pauseGate) co_await *pauseGate;
        }};
};

TEST_F(PlayerPaneControllerTest, ALoadOvertakenByANewerSelectionIsDropped) {
    Latch slowA;
    slowCompositions[clipA_] = &slowA;
    select(kA);
    ASSERT_TRUE(slowA.hasWaiters());
    select(kB);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    slowA.open();  // A's load finishes after B was selected
    settle();
    EXPECT_EQ(engine().path(), clipB_);
    EXPECT_TRUE(controller.isPlayerShowing(kB));
    EXPECT_FALSE(controller.isPlayerShowing(kA));
}

TEST_F(PlayerPaneControllerTest, ARotationReloadFinishingAfterTheSelectionMovedIsDropped) {
    select(kA);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kA); }));
    engine().seek(0.5);
    ASSERT_TRUE(waitUntil([&] { return std::abs(engine().currentTime().seconds() - 0.5) < 1e-6; }));

    Latch slowA;
    slowCompositions[clipA_] = &slowA;
    controller.reloadPlayerAfterRotation();
    ASSERT_TRUE(slowA.hasWaiters());
    select(kB);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    slowA.open();
    settle();
    EXPECT_EQ(engine().path(), clipB_);
    EXPECT_EQ(engine().currentTime().seconds(), 0.0);  // A's time was not carried over to B
}

TEST_F(PlayerPaneControllerTest, ARotationReloadsTheSameClipAtTheSameTime) {
    select(kB);
    settle();
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    engine().seek(0.6);
    ASSERT_TRUE(waitUntil([&] { return std::abs(engine().currentTime().seconds() - 0.6) < 1e-6; }));
    compositions.clear();

    editClip(kB, [](VideoItem& v) { v.manualRotationDegrees = 90; });
    ASSERT_TRUE(waitUntil([&] { return !compositions.empty() && controller.isPlayerShowing(kB); }));
    EXPECT_EQ(compositions, (decltype(compositions){{clipB_, 90}}));
    EXPECT_TRUE(waitUntil([&] { return std::abs(engine().currentTime().seconds() - 0.6) < 1e-6; }))
        << engine().currentTime().seconds();

    // A grade change does not reload the player; moving to another clip loads it once, with its own rotation.
    compositions.clear();
    editClip(kB, [](VideoItem& v) { v.colorAdjustment = ColorAdjustment{}; });
    settle();
    EXPECT_TRUE(compositions.empty());
    select(kA);
    settle();
    EXPECT_EQ(compositions, (decltype(compositions){{clipA_, std::nullopt}}));
}

TEST_F(PlayerPaneControllerTest, ASubclipOfAnotherClipIsEnteredOnceThatClipHasLoaded) {
    select(kA);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kA); }));
    Latch slowB;
    slowCompositions[clipB_] = &slowB;
    const VideoItem b = ws.clipById(kB);
    Latch gate;
    pauseGate = &gate;
    ws.view.selectSubclipFromRow(b, b.subclips[0]);
    // The player still holds A, ready: waiting for readiness alone would enter B's subclip on A's times.
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(ws.view.selection().activeSubclipId(), std::nullopt);
    slowB.open();
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    pauseGate = nullptr;
    gate.open();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(ws.view.selection().activeSubclipId(), "SB");
    ws.view.exitSubclip();

    // Once the clip is in the player the subclip is entered at once.
    pauses = 0;
    await(controller.enterSubclipWhenReady(b, b.subclips[0]));
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(ws.view.selection().activeSubclipId(), "SB");
    EXPECT_EQ(ws.view.draft().in(), 0.5);
}

TEST_F(PlayerPaneControllerTest, AClipThatNeverLoadsHasItsSubclipEnteredAfterTwentyWaits) {
    editClip(kB, [](VideoItem& v) { v.sourcePath = "/nowhere/missing.mp4"; });
    const VideoItem b = ws.clipById(kB);
    select(kB);
    settle();
    pauses = 0;
    await(controller.enterSubclipWhenReady(b, b.subclips[0]));
    EXPECT_EQ(pauses, 20);
    EXPECT_EQ(ws.view.selection().activeSubclipId(), "SB");

    // Not once another clip has been selected meanwhile.
    ws.view.exitSubclip();
    select(kA);
    await(controller.enterSubclipWhenReady(b, b.subclips[0]));
    EXPECT_EQ(ws.view.selection().activeSubclipId(), std::nullopt);
}

TEST_F(PlayerPaneControllerTest, TheFilmstripOfAClipOvertakenBeforeItsFramesCameIsNeverShown) {
    Latch heldA;
    frames.held[kA] = &heldA;
    select(kA);
    EXPECT_EQ(ws.view.filmstrip().videoId(), kA);
    EXPECT_TRUE(ws.view.filmstrip().generating());
    EXPECT_TRUE(ws.view.filmstrip().framePaths().empty());

    select(kB);
    settle();
    const auto bFrames = FakeFrames::framesFor(project.path() / ".qvdorvik-cache", kB);
    EXPECT_EQ(ws.view.filmstrip().framePaths(), bFrames);
    EXPECT_EQ(ws.view.filmstrip().sourceFramePaths(), bFrames);
    EXPECT_FALSE(ws.view.filmstrip().generating());

    Latch heldB;
    frames.held[kB] = &heldB;
    select(kA);  // A's first task is still waiting; a second one starts
    EXPECT_TRUE(ws.view.filmstrip().framePaths().empty());
    EXPECT_TRUE(ws.view.filmstrip().generating());
    heldA.open();  // both A tasks end: the cancelled one quietly, leaving the flag to the newer one
    settle();
    EXPECT_EQ(ws.view.filmstrip().framePaths(), FakeFrames::framesFor(project.path() / ".qvdorvik-cache", kA));
    EXPECT_FALSE(ws.view.filmstrip().generating());
    heldB.open();
    settle();
    EXPECT_EQ(frames.generated, (std::vector<std::string>{kA, kB, kA}));
}

TEST_F(PlayerPaneControllerTest, AClipWhoseIdIsNoUuidGetsNoFilmstrip) {
    select("not-a-uuid");
    settle();
    EXPECT_EQ(ws.view.filmstrip().videoId(), "not-a-uuid");
    EXPECT_FALSE(ws.view.filmstrip().generating());
    EXPECT_TRUE(ws.view.filmstrip().framePaths().empty());
    EXPECT_TRUE(frames.generated.empty());
    // Not tried again for the same clip.
    controller.ensureFilmstripForSelection();
    EXPECT_TRUE(frames.generated.empty());
}

// A clip reached through a link below the project's media folder ("media/cam" leading to a folder of the user's)
// is neither played nor read for its filmstrip, and the player names the link; approved on purpose, it plays.
TEST_F(PlayerPaneControllerTest, AClipBehindALinkOutOfTheProjectIsNeitherPlayedNorReadForPictures) {
    const fs::path media = paths::standardized(project.path()) / "media";
    const fs::path target = paths::standardized(clipA_.parent_path());
    fs::create_directories(media);
    fs::create_directory_symlink(target, media / "cam");
    editClip(kA, [&](VideoItem& v) { v.sourcePath = (media / "cam" / clipA_.filename()).string(); });
    select(kA);
    ASSERT_TRUE(waitUntil([&] { return controller.loadsInFlight() == 0; }));
    settle();
    EXPECT_EQ(engine().failure().value_or(""),
              "Refused a.mp4: it is reached through \u201C" + (media / "cam").string() + "\u201D, a link to \u201C" +
                  target.string() +
                  "\u201D, which hasn't been authorized in this project. Import it (or the folder it's in) via File > "
                  "Import, then try again.");
    EXPECT_EQ(engine().player().currentItem(), nullptr);
    EXPECT_FALSE(ws.view.filmstrip().generating());
    EXPECT_TRUE(frames.generated.empty());

    ws.rig.roots->approveRoot(target, ws.project().filePath);
    select(kB);
    select(kA);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kA); }));
    EXPECT_FALSE(engine().failure());
    EXPECT_EQ(frames.generated, (std::vector<std::string>{kB, kA}));
}

// A copied clip plays only the file the runs would take for it. Not one the open found not to be its own: the project
// was moved, and its media folder holds another file at the clip's place while its stored file is gone. Nor the file
// of the project it was copied from, outside the folders approved for this one, until the user approves it.
TEST_F(PlayerPaneControllerTest, ACopiedClipPlaysOnlyTheFileTheRunsWouldTakeForIt) {
    const fs::path root = paths::standardized(project.path());
    const fs::path file = root / "Shoot.qvdorvik";
    writeFile(root / "media" / "a.mp4", "another file");
    Project moved = ws.project();
    moved.filePath = (root / "old" / "Shoot.qvdorvik").string();  // where it was saved
    moved.videos.editById(kA, [&](VideoItem& v) {
        v.sourceImportMode = SourceImportMode::copied;
        v.fileName = "a.mp4";
        v.sourcePath = (root / "old" / "media" / "a.mp4").string();
        v.contentHash = ContentHasher::quickFingerprint(clipA_);
    });
    moved.videos.editById(kB, [&](VideoItem& v) { v.sourceImportMode = SourceImportMode::copied; });
    ws.rig.io->files[file] = moved;
    await(ws.rig.store.open(file));
    ASSERT_TRUE(ws.rig.store.pointsAtForeignFile(kA, ws.clipById(kA).sourcePath));

    select(kA);
    ASSERT_TRUE(waitUntil([&] { return controller.loadsInFlight() == 0; }));
    settle();
    EXPECT_EQ(engine().failure().value_or(""),
              MediaSourceGuard::Rejection(MediaSourceGuard::RejectionKind::notItsOwnFile, "a.mp4").what());
    EXPECT_EQ(engine().player().currentItem(), nullptr);
    EXPECT_TRUE(frames.generated.empty());

    select(kB);
    ASSERT_TRUE(waitUntil([&] { return controller.loadsInFlight() == 0; }));
    settle();
    EXPECT_EQ(engine().failure().value_or(""),
              MediaSourceGuard::Rejection(MediaSourceGuard::RejectionKind::notApproved, kB + ".mov").what());
    EXPECT_EQ(engine().player().currentItem(), nullptr);

    ws.rig.roots->approveRoot(paths::standardized(clipB_.parent_path()), file.string());
    select(kA);
    select(kB);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    EXPECT_FALSE(engine().failure());
    EXPECT_EQ(engine().path(), clipB_);
}

TEST_F(PlayerPaneControllerTest, TheFilmstripFollowsTheGrade) {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.exposure = 0.5;
    editClip(kA, [&](VideoItem& v) { v.colorAdjustment = grade; });
    select(kA);
    settle();
    const auto plain = FakeFrames::framesFor(project.path() / ".qvdorvik-cache", kA);
    std::vector<fs::path> graded;
    for (const auto& f : plain) graded.push_back(FilmstripService::colorCopy(f));
    EXPECT_EQ(ws.view.filmstrip().framePaths(), graded);
    EXPECT_EQ(ws.view.filmstrip().sourceFramePaths(), plain);

    editClip(kA, [](VideoItem& v) { v.colorAdjustment->enabled = false; });
    settle();
    EXPECT_EQ(ws.view.filmstrip().framePaths(), plain);
    EXPECT_TRUE(fs::exists(graded[0]));  // the graded copies stay on disk

    editClip(kA, [](VideoItem& v) { v.colorAdjustment->enabled = true; });
    settle();
    EXPECT_EQ(ws.view.filmstrip().framePaths(), graded);
    EXPECT_EQ(frames.colorized, 2);
}

// The pane's buttons and the keys share one transport; over the real engine it moves the loaded clip.
TEST_F(PlayerPaneControllerTest, TheTransportDrivesTheLoadedPlayer) {
    select(kB);
    ASSERT_TRUE(waitUntil([&] { return controller.isPlayerShowing(kB); }));
    PlayerEngineKeyPlayer player(engine());
    transport::seekToFilmstripFraction(player, 0.5);
    EXPECT_TRUE(waitUntil([&] { return std::abs(engine().currentTime().seconds() - 0.5) < 1e-6; }));
    transport::stepPlayerFrames(player, 3);  // 30 fps
    EXPECT_TRUE(waitUntil([&] { return std::abs(engine().currentTime().seconds() - 0.6) < 1e-6; }))
        << engine().currentTime().seconds();
    transport::togglePlayback(player);
    EXPECT_EQ(engine().player().rate(), 1.0f);
    transport::togglePlayback(player);
    EXPECT_EQ(engine().player().rate(), 0.0f);
}

}  // namespace
