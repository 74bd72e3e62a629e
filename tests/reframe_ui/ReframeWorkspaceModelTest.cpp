#include "reframe_ui/ReframeWorkspaceModel.h"

#include "platform/Background.h"
#include "platform/Settings.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeBatch.h"
#include "review/ReviewState.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/TempFiles.h"
#include "reframe_ui/FakeReframePlayer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QThread>

#include <limits>
#include <regex>

#include <sys/stat.h>

using namespace dorvik;
using namespace dorvik::test;
namespace rw = dorvik::reframe_workspace;
namespace fs = std::filesystem;

namespace {

VideoItem clip(const std::string& id, bool selected = false, bool rejected = false, std::vector<Subclip> subs = {}) {
    VideoItem v;
    v.id = id;
    v.fileName = id + ".mov";
    v.sourcePath = "/footage/" + id + ".mov";
    v.selectedForExport = selected;
    v.rejected = rejected;
    v.subclips = std::move(subs);
    v.durationSeconds = 20;
    return v;
}

Subclip sub(const std::string& id, int64_t index, double in = 0, double out = 0, std::optional<std::string> label = {}) {
    Subclip s;
    s.id = id;
    s.creationIndex = index;
    s.inSeconds = in;
    s.outSeconds = out;
    s.label = std::move(label);
    return s;
}

Project projectOf(std::vector<VideoItem> videos) {
    Project p;
    p.id = "P";
    p.videos = ClipList(std::move(videos));
    return p;
}

void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void expectRect(const NormalizedRect& got, const NormalizedRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.width, want.width, 1e-4);
    EXPECT_NEAR(got.height, want.height, 1e-4);
}

struct Rig {
    TempDir dir;
    StoreRig store;
    ReviewState review;
    ReframeViewModel vm;
    ReframeSession session;
    FakeReframePlayer player;
    std::unique_ptr<ReframeWorkspaceModel> model;

    // The project's file in `folder` below the test's folder (in the test's folder itself by default), opened as the
    // application opens one: its folder held from then on.
    explicit Rig(std::vector<VideoItem> videos, const std::string& folder = {}) {
        const fs::path place = folder.empty() ? dir.path() : dir / folder;
        fs::create_directories(place);
        test::await(store.store.adoptNewProject(projectOf(std::move(videos)), place / "P.qvdorvik"));
        model = std::make_unique<ReframeWorkspaceModel>(vm, session, review, store.store, player);
    }
    void start() {
        model->start();
        drain();
        background::settle();
    }
};

// Renders nothing until stopped hard, for the open project with its clips' folder approved: the first job queued
// runs, the others stay pending.
struct IdleQueue {
    IdleQueue(const TempDir& dir, StoreRig& store)
        : settings(QString::fromStdString((dir / "prefs.ini").string())), preferences(settings, dir.path()) {
        queue.bindStore(&store.store);
        store.roots->approveRoot("/footage", store.store.project()->filePath);
    }
    ~IdleQueue() {
        queue.cancelAll();
        untilIdle();
    }
    void untilIdle() {
        for (int i = 0; i < 5000 && queue.isRunning(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    Settings settings;
    ReframePreferences preferences;
    ReframeQueueService queue{[](ReframeExportService::Input, std::shared_ptr<CancelToken> token,
                                 std::function<void(double)>) -> QCoro::Task<fs::path> {
                                  while (token->stage() != CancelStage::hard)
                                      co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                                  throw ReframeExportService::ServiceError::cancelled();
                              },
                              preferences};
};

bool isFolder(const OpenFolder& held, const fs::path& folder) {
    struct stat opened {};
    struct stat named {};
    return held && ::fstat(held.fd(), &opened) == 0 && ::stat(folder.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// How many of this process's descriptors are open on `folder`.
int descriptorsOn(const fs::path& folder) {
    struct stat named {};
    if (::stat(folder.c_str(), &named) != 0) return 0;
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) {
        struct stat opened {};
        if (::stat(e.path().c_str(), &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ++n;
    }
    return n;
}

// A queue with no store bound: queued jobs fail at once and the renderer is never reached.
struct UnboundQueue {
    explicit UnboundQueue(const TempDir& dir)
        : settings(QString::fromStdString((dir / "prefs.ini").string())), preferences(settings, dir.path()) {}
    Settings settings;
    ReframePreferences preferences;
    ReframeQueueService queue{[](ReframeExportService::Input, std::shared_ptr<CancelToken>,
                                 std::function<void(double)>) -> QCoro::Task<fs::path> { co_return fs::path(); },
                              preferences};
};

}  // namespace

TEST(ReframeWorkspace, TheShownClip) {
    const std::optional<std::string> none;
    struct Case {
        const char* what;
        std::vector<VideoItem> videos;
        std::optional<std::string> selected;
        std::optional<std::string> want;
    } cases[] = {
        {"no clips", {}, none, none},
        {"the review state's clip, even rejected", {clip("A"), clip("R", false, true)}, std::string("R"), std::string("R")},
        {"an unknown id falls through", {clip("A"), clip("B", true)}, std::string("gone"), std::string("B")},
        {"first select not rejected", {clip("A"), clip("X", true, true), clip("B", true)}, none, std::string("B")},
        {"first with subclips", {clip("A"), clip("B", false, false, {sub("b1", 1)})}, none, std::string("B")},
        {"first not rejected", {clip("R", false, true), clip("A")}, none, std::string("A")},
        {"all rejected: the first", {clip("R", false, true), clip("S", false, true)}, none, std::string("R")},
    };
    for (const Case& c : cases) {
        const Project p = projectOf(c.videos);
        const VideoItem* shown = rw::shownClip(&p, c.selected);
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.want) << c.what;
    }
    EXPECT_EQ(rw::shownClip(nullptr, std::string("A")), nullptr);
}

TEST(ReframeWorkspace, CropCheckAndCentring) {
    struct Case {
        QSizeF size;
        ReframeAspectPreset aspect;
        NormalizedRect crop;
        bool fits;
        NormalizedRect centred;
    } cases[] = {
        {{1920, 1080}, ReframeAspectPreset::vertical9x16, {0.25, 0, 0.5, 1}, false, {0.341797, 0, 0.316406, 1}},
        {{1080, 1920}, ReframeAspectPreset::vertical9x16, {0.25, 0, 0.5, 1}, false, {0, 0, 1, 1}},
        {{1080, 1920}, ReframeAspectPreset::crop16x9, {0, 0.3418, 1, 0.3164}, true, {0, 0.341797, 1, 0.316406}},
        {{1920, 1080}, ReframeAspectPreset::square1x1, {0.21875, 0, 0.5625, 1}, true, {0.21875, 0, 0.5625, 1}},
        {{1920, 1080}, ReframeAspectPreset::portrait4x5, {0.275, 0, 0.45, 1}, true, {0.275, 0, 0.45, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rw::cropFits(c.crop, c.aspect, c.size), c.fits);
        const auto centred = rw::centredCrop(c.aspect, c.size);
        ASSERT_TRUE(centred);
        expectRect(*centred, c.centred);
    }
    // Bounds come first; an unmeasured picture then fits anything inside them.
    EXPECT_TRUE(rw::cropFits({0.25, 0, 0.5, 1}, ReframeAspectPreset::vertical9x16, {0, 0}));
    EXPECT_FALSE(rw::cropFits({0.6, 0, 0.5, 1}, ReframeAspectPreset::vertical9x16, {0, 0}));
    EXPECT_FALSE(rw::cropFits({0.2, 0, 0.04, 1}, ReframeAspectPreset::vertical9x16, {0, 0}));
    EXPECT_FALSE(rw::centredCrop(ReframeAspectPreset::vertical9x16, {0, 1080}));
}

TEST(ReframeWorkspace, TimesWindowsAndSizes) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Time {
        double seconds;
        QString text;
    } times[] = {{75.5, "1:15.50"}, {-1, "0:00.00"}, {inf, "0:00.00"}, {0, "0:00.00"}, {59.996, "0:60.00"}};
    for (const Time& t : times) EXPECT_EQ(rw::formatTime(t.seconds), t.text) << t.seconds;

    const VideoItem c = clip("A", false, false, {sub("s", 1, -2, 50), sub("t", 2, 3, 8)});
    struct Window {
        std::optional<std::string> active;
        double duration, lo, hi;
    } windows[] = {
        {std::nullopt, 12, 0, 12}, {std::nullopt, 0, 0, 20}, {std::string("s"), 12, 0, 12},
        {std::string("t"), 12, 3, 8}, {std::string("gone"), 12, 0, 12},
    };
    for (const Window& w : windows) {
        const rw::ScrubWindow got = rw::scrubWindow(c, w.active, w.duration);
        EXPECT_EQ(got.lo, w.lo);
        EXPECT_EQ(got.hi, w.hi);
    }
    EXPECT_EQ((rw::ScrubWindow{5, 5}).span(), 0.001);

    EXPECT_EQ(rw::displaySize(1920, 1080, {1080, 1920}, std::nullopt), QSizeF(1080, 1920));
    EXPECT_EQ(rw::displaySize(1920, 1080, {1080, 1920}, 0), QSizeF(1920, 1080));
    EXPECT_EQ(rw::displaySize(1920, 1080, {1920, 1080}, -90), QSizeF(1080, 1920));
    EXPECT_EQ(rw::displaySize(1920, 1080, {1920, 1080}, 450), QSizeF(1080, 1920));
    EXPECT_EQ(rw::panStateText(false, false), "static");
    EXPECT_EQ(rw::panStateText(true, false), "start saved");
    EXPECT_EQ(rw::panStateText(false, true), "end saved");
    EXPECT_EQ(rw::panStateText(true, true), "start \u2192 end");
}

TEST(ReframeWorkspace, FirstAppearanceLoadsMeasuresAndCentres) {
    Rig rig({clip("A"), clip("B")});
    rig.vm.aspectPreset.set(ReframeAspectPreset::square1x1);
    rig.player.sizes["A"] = {1920, 1080};
    rig.start();
    EXPECT_EQ(rig.vm.aspectPreset(), ReframeAspectPreset::vertical9x16);
    EXPECT_EQ(rig.vm.sourceVideo()->id, "A");
    EXPECT_EQ(rig.vm.outputDestinationFolder(), rig.dir.path() / "reframes");
    EXPECT_TRUE(fs::is_directory(rig.dir / "reframes"));
    EXPECT_EQ(rig.player.loads, std::vector<std::string>{"A"});
    EXPECT_EQ(rig.player.seeks, std::vector<double>{});
    EXPECT_EQ(rig.model->displayedSize(), QSizeF(1920, 1080));
    expectRect(rig.vm.crop(), {0.341797, 0, 0.316406, 1});  // the default crop did not fit 9:16
    EXPECT_EQ(rig.vm.outputFilenameStem(), "a_reframe_9x16");

    // Another clip of the same size keeps the crop unchecked, even one that does not fit.
    rig.vm.crop.set({0.25, 0, 0.5, 1});
    rig.player.sizes["B"] = {1920, 1080};
    rig.review.setSelectedVideoId(std::string("B"));
    drain();
    EXPECT_EQ(rig.player.loads, (std::vector<std::string>{"A", "B"}));
    expectRect(rig.vm.crop(), {0.25, 0, 0.5, 1});
}

// A received project whose "reframes" is a link to a folder of the user's: no default destination is set, so no
// render can go there unchosen, and the error line says where the link leads; a destination the user picks is used
// as picked and ends the notice.
TEST(ReframeWorkspace, ADefaultFolderThatIsALinkIsNotRenderedInto) {
    Rig rig({clip("A")});
    const fs::path user = rig.dir / "user files";
    fs::create_directories(user);
    fs::create_directory_symlink(user, rig.dir / "reframes");
    rig.player.sizes["A"] = {1920, 1080};
    rig.start();
    EXPECT_EQ(rig.vm.outputDestinationFolder(), std::nullopt);
    EXPECT_EQ(rig.vm.errorMessage(), "\u201Creframes\u201D in the project's folder is a link to \u201C" +
                                         user.string() + "\u201D. Pick a destination.");
    EXPECT_TRUE(fs::is_empty(user));

    test::await(rig.model->chooseDestination(rig.dir / "reframes"));
    EXPECT_EQ(rig.vm.outputDestinationFolder(), rig.dir / "reframes");
    EXPECT_EQ(rig.vm.errorMessage(), std::nullopt);
}

// The project's own "reframes", judged when the screen opened, swapped for a link before Generate: every job into it,
// single or batch, is marked as the project's own, so that its render opens it below the project's folder without
// following the link; a destination the user picks is not.
TEST(ReframeWorkspace, JobsIntoTheProjectsOwnFolderSaySo) {
    Rig r({clip("a")});
    r.start();
    ASSERT_EQ(r.vm.outputDestinationFolder(), r.dir.path() / "reframes");
    const fs::path user = r.dir / "user files";
    fs::create_directories(user);
    fs::remove(r.dir / "reframes");
    fs::create_directory_symlink(user, r.dir / "reframes");
    UnboundQueue unbound(r.dir);
    ReframeQueueService& queue = unbound.queue;
    const auto generate = [&] {
        test::await(r.model->enqueue(queue));
        r.session.selection.set({ReframeSelectionItem{"a", std::nullopt}});
        ASSERT_TRUE(r.model->applyToSelection(queue));
        background::settle();
    };
    generate();
    ASSERT_EQ(queue.jobs().size(), 2u);
    for (const auto& job : queue.jobs()) EXPECT_TRUE(job.input.ownFolder) << job.input.destination;

    fs::create_directories(r.dir / "picked");
    test::await(r.model->chooseDestination(r.dir / "picked"));
    generate();
    ASSERT_EQ(queue.jobs().size(), 4u);
    for (std::size_t i = 2; i < 4; ++i) EXPECT_FALSE(queue.jobs()[i].input.ownFolder) << queue.jobs()[i].input.destination;
}

// A folder the user picks is opened at the pick and held: swapped for a link before Generate, every job, single or
// batch, is written into the folder picked, never into the link's target. The screen lets go of it when another is
// picked (the jobs into it keep it until they end) and when it closes; the next visit starts from the project's own.
TEST(ReframeWorkspace, APickedFolderIsHeldFromThePickUntilAnotherIsPickedOrTheScreenCloses) {
    Rig r({clip("a"), clip("b")});
    r.start();
    const fs::path picked = r.dir / "picked", moved = r.dir / "picked, moved", theirs = r.dir / "theirs",
                   other = r.dir / "other";
    for (const fs::path& f : {picked, theirs, other}) fs::create_directories(f);
    test::await(r.model->chooseDestination(picked));
    EXPECT_EQ(r.vm.outputDestinationFolder(), picked);
    EXPECT_FALSE(r.vm.outputDestinationIsOwn());
    EXPECT_EQ(descriptorsOn(picked), 1);

    fs::rename(picked, moved);
    fs::create_directory_symlink(theirs, picked);
    IdleQueue q(r.dir, r.store);
    test::await(r.model->enqueue(q.queue));
    test::await(r.model->enqueue(q.queue));
    r.session.selection.set({ReframeSelectionItem{"a", std::nullopt}, ReframeSelectionItem{"b", std::nullopt}});
    ASSERT_TRUE(r.model->applyToSelection(q.queue));
    const auto& jobs = q.queue.jobs();
    ASSERT_EQ(jobs.size(), 4u);
    ASSERT_EQ(jobs[0].status, ReframeQueueService::Job::Status::running) << jobs[0].errorMessage.value_or("");
    EXPECT_FALSE(jobs[0].input.folder) << "held by its render alone";
    for (std::size_t i = 1; i < jobs.size(); ++i) {
        EXPECT_TRUE(isFolder(jobs[i].input.folder, moved)) << i;
        EXPECT_FALSE(jobs[i].input.ownFolder) << i;
    }
    EXPECT_EQ(descriptorsOn(theirs), 0);

    test::await(r.model->chooseDestination(other));
    EXPECT_EQ(r.vm.outputDestinationFolder(), other);
    EXPECT_TRUE(isFolder(r.vm.pickedFolder, other));
    q.queue.cancelAll();
    q.untilIdle();
    background::settle();
    EXPECT_EQ(descriptorsOn(moved), 0);
    EXPECT_EQ(descriptorsOn(other), 1);

    r.model.reset();
    EXPECT_EQ(descriptorsOn(other), 0);
    r.model = std::make_unique<ReframeWorkspaceModel>(r.vm, r.session, r.review, r.store.store, r.player);
    r.start();
    EXPECT_EQ(r.vm.outputDestinationFolder(), r.dir / "reframes");
    EXPECT_TRUE(r.vm.outputDestinationIsOwn());
}

// A pick that cannot be opened (the folder gone right after the panel closed) leaves the destination as it was and
// says why; of two picks, the later one stands, whichever opens first.
TEST(ReframeWorkspace, APickThatCannotBeOpenedOrIsOvertakenChangesNothing) {
    Rig r({clip("a")});
    r.start();
    ASSERT_EQ(r.vm.outputDestinationFolder(), r.dir / "reframes");
    test::await(r.model->chooseDestination(r.dir / "gone"));
    EXPECT_EQ(r.vm.outputDestinationFolder(), r.dir / "reframes");
    EXPECT_TRUE(r.vm.outputDestinationIsOwn());
    EXPECT_EQ(r.vm.errorMessage(),
              "The destination folder \u201C" + (r.dir / "gone").string() + "\u201D is no longer reachable.");
    EXPECT_FALSE(fs::exists(r.dir / "gone"));

    fs::create_directories(r.dir / "first");
    fs::create_directories(r.dir / "second");
    QCoro::Task<> first = r.model->chooseDestination(r.dir / "first");
    QCoro::Task<> second = r.model->chooseDestination(r.dir / "second");
    test::await(std::move(second));
    test::await(std::move(first));
    EXPECT_EQ(r.vm.outputDestinationFolder(), r.dir / "second");
    EXPECT_TRUE(isFolder(r.vm.pickedFolder, r.dir / "second"));
    EXPECT_EQ(descriptorsOn(r.dir / "first"), 0);
}

// The project's folder no longer at its path when the screen opens (moved, its drive unmounted: an empty folder in its
// place): the project's own "reframes" is still the destination, but it is made nowhere, neither in what the path
// names now nor in the folder held; the jobs into it carry the folder held, whose renders then fail.
TEST(ReframeWorkspace, TheProjectsOwnFolderIsMadeOnlyInTheProjectsFolderWhileItIsInPlace) {
    Rig r({clip("a")}, "project");
    const fs::path place = r.dir / "project", moved = r.dir / "project, moved";
    fs::rename(place, moved);
    fs::create_directory(place);
    r.start();
    EXPECT_EQ(r.vm.outputDestinationFolder(), place / "reframes");
    EXPECT_TRUE(r.vm.outputDestinationIsOwn());
    EXPECT_TRUE(fs::is_empty(place));
    EXPECT_FALSE(fs::exists(moved / "reframes"));
    EXPECT_TRUE(isFolder(r.vm.heldDestination(r.store.store), moved));
}

TEST(ReframeWorkspace, ALateMeasurementOfAnEarlierClipIsDropped) {
    Rig rig({clip("A"), clip("B")});
    rig.player.sizes["A"] = {1920, 1080};
    rig.player.sizes["B"] = {1080, 1920};
    rig.player.hold("A");
    rig.start();
    rig.review.setSelectedVideoId(std::string("B"));
    drain();
    EXPECT_EQ(rig.model->displayedSize(), QSizeF(1080, 1920));
    rig.player.open("A");  // A's load ends after B's
    drain();
    EXPECT_EQ(rig.model->displayedSize(), QSizeF(1080, 1920));
    EXPECT_EQ(rig.model->loadsInFlight(), 0);
}

TEST(ReframeWorkspace, SidebarClicksReplaceToggleAndRange) {
    Rig rig({clip("A", false, false, {sub("a2", 2), sub("a1", 1)}), clip("R", false, true), clip("B"),
             clip("C", false, false, {sub("c1", 1)})});
    rig.start();
    using Item = ReframeSelectionItem;
    const Item A{"A", std::nullopt}, a1{"A", "a1"}, a2{"A", "a2"}, R{"R", std::nullopt}, B{"B", std::nullopt},
        C{"C", std::nullopt}, c1{"C", "c1"};
    auto& selection = rig.session.selection;

    // A range without an anchor adds only its row, twice over.
    rig.model->click(B, ReframeTapModifier::range);
    EXPECT_EQ(selection(), (std::set<Item>{B}));
    rig.model->click(C, ReframeTapModifier::range);
    EXPECT_EQ(selection(), (std::set<Item>{B, C}));
    EXPECT_FALSE(rig.model->selectionAnchor());

    // Replace empties the selection and loads the row; toggle neither loads nor keeps a member.
    rig.model->click(a1, ReframeTapModifier::replace);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(rig.review.selectedVideoId(), "A");
    EXPECT_EQ(rig.model->activeSubclipId(), "a1");
    rig.model->click(B, ReframeTapModifier::toggle);
    rig.model->click(c1, ReframeTapModifier::toggle);
    rig.model->click(B, ReframeTapModifier::toggle);
    EXPECT_EQ(selection(), (std::set<Item>{c1}));
    EXPECT_EQ(rig.review.selectedVideoId(), "A");

    // From the anchor (B, the last toggled) back to A: every row between, the rejected clip included.
    rig.model->click(A, ReframeTapModifier::range);
    EXPECT_EQ(selection(), (std::set<Item>{A, a1, a2, R, B, c1}));
    EXPECT_EQ(rig.model->selectionAnchor(), B);

    // A stale anchor stands in for the clicked row and stays.
    rig.session.selection.set({});
    rig.model->selectionAnchor.set(Item{"gone", std::nullopt});
    rig.model->click(B, ReframeTapModifier::range);
    EXPECT_EQ(selection(), (std::set<Item>{B}));
    EXPECT_EQ(rig.model->selectionAnchor(), (Item{"gone", std::nullopt}));
    // A row that is not in the project falls back to a plain pick.
    rig.model->click(Item{"ghost", std::nullopt}, ReframeTapModifier::range);
    EXPECT_EQ(selection(), (std::set<Item>{Item{"ghost", std::nullopt}}));
    EXPECT_EQ(rig.model->selectionAnchor(), (Item{"ghost", std::nullopt}));
}

TEST(ReframeWorkspace, LoadingRowsSetsTrimHoldAndName) {
    Rig rig({clip("A", false, false, {sub("back", 1, 6, 4, std::string("Best")), sub("neg", 2, -1, 3)})});
    rig.start();
    const VideoItem a = rig.store.store.project()->videos[0];
    rig.model->loadClickedRow(a, &a.subclips[0]);
    EXPECT_EQ(rig.vm.trimIn(), 6.0);
    EXPECT_NEAR(rig.vm.trimOut().value_or(0), 6.05, 1e-9);  // an out before the in
    EXPECT_EQ(rig.player.constraint, (std::pair{6.0, 4.0}));  // the player gets them as stored
    EXPECT_EQ(rig.player.seeks.back(), 6.0);
    EXPECT_EQ(rig.vm.outputFilenameStem(), "a_best_reframe_9x16");
    rig.model->loadClickedRow(a, &a.subclips[1]);
    EXPECT_EQ(rig.vm.trimIn(), 0.0);
    // A whole-clip row releases the hold and takes back the clip's own trim: none here.
    rig.model->loadClickedRow(a, nullptr);
    EXPECT_FALSE(rig.player.constraint);
    EXPECT_FALSE(rig.vm.trimIn());
    EXPECT_FALSE(rig.vm.trimOut());
    EXPECT_FALSE(rig.model->activeSubclipId());
    EXPECT_EQ(rig.vm.outputFilenameStem(), "a_reframe_9x16");
    // One set on the clip comes back after a subclip, and again on the next visit of the workspace.
    rig.vm.trimOut.set(9.0);
    rig.model->loadClickedRow(a, &a.subclips[0]);
    rig.model->loadClickedRow(a, nullptr);
    EXPECT_EQ(rig.vm.trimOut(), 9.0);
    rig.model->loadClickedRow(a, &a.subclips[0]);
    rig.model.reset();
    rig.model = std::make_unique<ReframeWorkspaceModel>(rig.vm, rig.session, rig.review, rig.store.store, rig.player);
    rig.start();
    EXPECT_FALSE(rig.vm.trimIn());
    EXPECT_EQ(rig.vm.trimOut(), 9.0);
}

TEST(ReframeWorkspace, OneCropPerAspect) {
    Rig rig({clip("A")});
    rig.player.sizes["A"] = {1920, 1080};
    rig.start();
    const NormalizedRect tall{0.2, 0, 0.316406, 1};
    rig.model->setCrop(tall);
    rig.vm.panStart.set(tall);
    rig.model->chooseAspect(ReframeAspectPreset::square1x1);
    expectRect(rig.vm.crop(), {0.21875, 0, 0.5625, 1});  // first visit: centred
    EXPECT_FALSE(rig.vm.panStart());
    EXPECT_EQ(rig.vm.outputFilenameStem(), "a_reframe_1x1");
    rig.vm.panEnd.set(tall);
    rig.model->chooseAspect(ReframeAspectPreset::vertical9x16);
    EXPECT_EQ(rig.vm.crop(), tall);  // restored exactly
    EXPECT_FALSE(rig.vm.panEnd());

    // A saved crop without area is not restored.
    rig.session.cropByAspect[ReframeAspectPreset::portrait4x5] = {0.1, 0.1, 0, 0.5};
    rig.model->chooseAspect(ReframeAspectPreset::portrait4x5);
    expectRect(rig.vm.crop(), {0.275, 0, 0.45, 1});
}

TEST(ReframeWorkspace, ResetBeforeMeasuringKeepsTheCropAndClearsThePan) {
    Rig rig({clip("A")});
    rig.start();  // no size: the measurement fails
    rig.vm.crop.set({0.25, 0, 0.5, 1});
    rig.vm.panStart.set(NormalizedRect{0, 0, 0.3, 1});
    rig.model->resetCropAndPan();
    EXPECT_EQ(rig.vm.crop(), (NormalizedRect{0.25, 0, 0.5, 1}));
    EXPECT_FALSE(rig.vm.panStart());
}

TEST(ReframeWorkspace, MarksBracketsAndTrimLabel) {
    Rig rig({clip("A", false, false, {sub("s", 1, 4, 10)})});
    rig.player.length = 20;
    rig.start();
    struct Step {
        const char* what;
        std::function<void(ReframeWorkspaceModel&, FakeReframePlayer&)> act;
        std::optional<double> in, out;
    } steps[] = {
        {"in at the first 0.05 s clears", [](auto& m, auto& p) { p.time = 0.04; m.markIn(); }, std::nullopt, std::nullopt},
        {"in", [](auto& m, auto& p) { p.time = 5; m.markIn(); }, 5.0, std::nullopt},
        {"out", [](auto& m, auto& p) { p.time = 9; m.markOut(); }, 5.0, 9.0},
        {"in at the out clears the out", [](auto& m, auto& p) { p.time = 9; m.markIn(); }, 9.0, std::nullopt},
        {"out near the end clears", [](auto& m, auto& p) { p.time = 19.97; m.markOut(); }, 9.0, std::nullopt},
        {"out bracket to the end clears", [](auto& m, auto&) { m.dragDraftOut(19.96); }, 9.0, std::nullopt},
        {"out bracket", [](auto& m, auto&) { m.dragDraftOut(12); }, 9.0, 12.0},
        {"in bracket to the start clears", [](auto& m, auto&) { m.dragDraftIn(0.05); }, std::nullopt, 12.0},
    };
    for (const Step& s : steps) {
        s.act(*rig.model, rig.player);
        EXPECT_EQ(rig.vm.trimIn(), s.in) << s.what;
        EXPECT_EQ(rig.vm.trimOut(), s.out) << s.what;
    }
    EXPECT_EQ(rig.model->trimLabel(), "Trim 0:00.00 \u2013 0:12.00");
    EXPECT_EQ(rig.model->scrubDraftIn(), 0);
    rig.model->clearTrim();
    EXPECT_FALSE(rig.model->trimLabel());

    // On a subclip the marks pin to its edges and times count from its start.
    const VideoItem a = rig.store.store.project()->videos[0];
    rig.model->loadClickedRow(a, &a.subclips[0]);
    rig.player.time = 2;
    rig.model->markIn();
    EXPECT_EQ(rig.vm.trimIn(), 4.0);
    rig.model->dragDraftOut(6.5);
    EXPECT_EQ(rig.vm.trimOut(), 10.0);
    rig.player.time = 7;
    EXPECT_EQ(rig.model->scrubCurrentTime(), 3.0);
    rig.model->seekRelative(1.5);
    EXPECT_EQ(rig.player.seeks.back(), 5.5);
    rig.vm.trimIn.set(1.0);  // earlier than the window
    EXPECT_EQ(rig.model->trimLabel(), "Trim 0:00.00 \u2013 0:06.00");
}

TEST(ReframeWorkspace, TrimKeysOfTheProjectWindow) {
    ReframeViewModel vm;
    rw::trimInHere(vm, 0.03, 10);
    EXPECT_FALSE(vm.trimIn());
    rw::trimOutHere(vm, 4, 10);
    rw::trimInHere(vm, 12, 10);  // clamped to the duration; at the out point the out clears
    EXPECT_EQ(vm.trimIn(), 10.0);
    EXPECT_FALSE(vm.trimOut());
    rw::trimOutHere(vm, 9.96, 10);  // near the end: the out clears, and the in at or after it too
    EXPECT_FALSE(vm.trimOut());
    EXPECT_FALSE(vm.trimIn());
    rw::trimInHere(vm, 5, 10);
    rw::trimOutHere(vm, 3, 10);  // before the in: the in clears
    EXPECT_EQ(vm.trimOut(), 3.0);
    EXPECT_FALSE(vm.trimIn());
}

TEST(ReframeWorkspace, PresetsAppendWithTheirOwnIdsAndNames) {
    TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences preferences{settings, dir.path()};
    ReframeViewModel vm;
    vm.aspectPreset.set(ReframeAspectPreset::portrait4x5);
    vm.crop.set({0.2, 0, 0.45, 1});
    vm.includeAudio.set(false);
    EXPECT_EQ(rw::defaultPresetName(vm.aspectPreset()), "Reframe 4:5");
    const ReframePreset first = rw::savePreset(vm, rw::defaultPresetName(vm.aspectPreset()).toStdString(), preferences);
    const ReframePreset second = rw::savePreset(vm, "", preferences);
    const auto stored = preferences.loadPresets();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_EQ(stored[0].name, "Reframe 4:5");
    EXPECT_EQ(stored[1].name, "Reframe preset");
    EXPECT_EQ(stored[0].crop, (NormalizedRect{0.2, 0, 0.45, 1}));
    EXPECT_EQ(stored[0].aspectPreset, ReframeAspectPreset::portrait4x5);
    EXPECT_FALSE(stored[0].audioIncluded);
    EXPECT_EQ(first.id, stored[0].id);
    EXPECT_EQ(second.id, stored[1].id);
}

// Stored presets that cannot be read: the save dialog says once where they were kept, and the preset saved then
// does not replace the kept file.
TEST(ReframeWorkspace, TheSaveDialogSaysOnceWhereUnreadablePresetsWereKept) {
    TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences preferences{settings, dir.path()};
    EXPECT_EQ(rw::saveDialogText(preferences), "Choose a name for this preset.");
    settings.setValue(ReframePreferences::kPresetsKey, QByteArray("[{\"id\": \"A\", \"id\": \"B\"}]"));
    const fs::path kept = dir / "reframe-presets.unreadable.json";
    EXPECT_EQ(rw::saveDialogText(preferences),
              QString::fromStdString("Choose a name for this preset.\n\nThe saved reframe presets could not be read. "
                                     "They were kept in " + kept.string() + "."));
    ReframeViewModel vm;
    rw::savePreset(vm, "Mine", preferences);
    EXPECT_EQ(rw::saveDialogText(preferences), "Choose a name for this preset.");
    ASSERT_EQ(preferences.loadPresets().size(), 1u);
    EXPECT_EQ(test::readFile(kept), "[{\"id\": \"A\", \"id\": \"B\"}]");
}

// Generate / Add to Queue after a plain click on a row: the queue row names the subclip as a batch row does.
TEST(ReframeWorkspace, ASingleReframeNamesTheSubclipItFrames) {
    Rig r({clip("C0002", false, false, {sub("s1", 1, 2, 5), sub("s2", 2, 6, 9, std::string("Wave"))})});
    r.start();
    UnboundQueue unbound(r.dir);
    ReframeQueueService& queue = unbound.queue;
    const struct {
        std::optional<std::string> row;
        std::string name;
    } cases[] = {
        {std::string("s1"), "C0002.mov \u00b7 subclip 1 \u2192 9:16"},
        {std::string("s2"), "C0002.mov \u00b7 Wave \u2192 9:16"},
        {std::nullopt, "C0002.mov \u2192 9:16"},
    };
    for (const auto& c : cases) {
        r.model->click({"C0002", c.row}, ReframeTapModifier::replace);
        drain();
        test::await(r.model->enqueue(queue));
        ASSERT_FALSE(queue.jobs().empty());
        EXPECT_EQ(queue.jobs().back().displayName, c.name);
    }
    background::settle();
}

// An enqueue still writing its backup holds its output name: a batch made meanwhile picks another one.
TEST(ReframeWorkspace, ABatchAvoidsTheNameOfAnEnqueueAwaitingItsBackup) {
    Rig r({clip("a")});
    r.start();
    UnboundQueue unbound(r.dir);
    ReframeQueueService& queue = unbound.queue;
    r.store.backups->gate = std::make_shared<ServiceGate>();
    r.store.backups->gate->call = "writeBackup";
    auto single = r.vm.enqueue(r.store.store, queue);
    r.session.selection.set({ReframeSelectionItem{"a", std::nullopt}});
    ASSERT_TRUE(r.model->applyToSelection(queue));
    r.store.backups->gate->release();
    test::await(std::move(single));
    // The batch's backup waited at the same gate: it ends before the rig goes, so nothing is left suspended.
    background::settle();
    ASSERT_EQ(r.store.backups->written, 2);
    ASSERT_EQ(queue.jobs().size(), 2u);
    const fs::path batch = queue.jobs()[0].input.destination, enqueued = queue.jobs()[1].input.destination;
    EXPECT_EQ(enqueued, *r.vm.outputDestinationFolder() / "a_reframe_9x16.mp4");
    EXPECT_NE(batch, enqueued);
    // The suffixed name: the stem, "-", 21 characters of suffix and ".mp4".
    const std::string name = batch.filename().string();
    EXPECT_EQ(name.rfind("a_reframe_9x16-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("a_reframe_9x16-").size() + 21 + 4) << name;
}
