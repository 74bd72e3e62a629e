/*
 * Checks how a reframe view model names its output and turns its settings into queued jobs. The
 * naming tests build stems from clip, subclip and aspect, then resolve them to paths that avoid
 * names already in use. The enqueue tests share a rig whose queue has no store, so a job can be
 * inspected by its captured input without being rendered. In those tests a call passes the clip
 * and folder checks, then waits for a project backup, and only then adds its job.
 */
#include "reframe_ui/ReframeViewModel.h"

#include "platform/Settings.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Job = ReframeQueueService::Job;

namespace {

// The id stays "V1" whatever the file name, so two clips made here differ only in name and path.
VideoItem clipNamed(const std::string& fileName) {
    VideoItem v;
    v.id = "V1";
    v.fileName = fileName;
    v.sourcePath = "/footage/" + fileName;
    return v;
}

// A missing label and an empty one are separate inputs; creationIndex supplies the number for the
// "subN" part of a stem when there is no label text.
Subclip subclip(std::optional<std::string> label, int64_t creationIndex) {
    Subclip s;
    s.label = std::move(label);
    s.creationIndex = creationIndex;
    return s;
}

const auto kSuffixed = testing::MatchesRegex(R"(.*/my_clip_01_reframe_9x16-[0-9a-f]{12}-[0-9a-f]{8}\.mp4)");

// Renders nothing and never finishes on its own: the jobs stay where the queue puts them.
ReframeQueueService::Renderer idleRenderer() {
    // The token is polled every 2 ms and only the hard stage ends the loop, so a softer cancel
    // leaves the job running. The throw is the one way out, which is why no path is returned.
    return [](ReframeExportService::Input, std::shared_ptr<CancelToken> token,
              std::function<void(double)>) -> QCoro::Task<fs::path> {
        while (token->stage() != CancelStage::hard) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        throw ReframeExportService::ServiceError::cancelled();
    };
}

// Member order matters: settings needs dir, prefs needs settings and queue needs prefs.
// Destruction runs in reverse, so the queue goes before what it refers to.
struct EnqueueRig {
    TempDir dir;
    StoreRig rig;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences prefs{settings, dir.path()};
    ReframeQueueService queue{idleRenderer(), prefs};
    ReframeViewModel vm;

    EnqueueRig() {
        Project p;
        p.id = "P1";
        p.filePath = (dir / "P1.qvdorvik").string();
        rig.store.setProject(p);
        rig.store.setFilePath(fs::path(p.filePath));
        // No store bound: every queued job fails at once, so nothing runs past the test.
        vm.setSourceVideo(clipNamed("My Clip 01.MOV"));
        vm.outputDestinationFolder.set(dir.path());
    }
};

}  // namespace

TEST(ReframeViewModel, StemsFromTheClipTheSubclipAndTheAspect) {
    const VideoItem clip = clipNamed("My Clip 01.MOV");
    const Subclip best = subclip("Best Take!", 3), unlabelled = subclip(std::nullopt, 1), empty = subclip("", 4),
                  bangs = subclip("!!!", 2);
    struct Row {
        const Subclip* sub;
        ReframeAspectPreset aspect;
        std::string stem;
    };
    // "Best Take!" becomes best_take: lower case, space to underscore, "!" dropped. A label of
    // only "!!!" slugs to nothing but still counts as a label, hence the double underscore instead
    // of sub2. Both 16:9 presets share one stem ending.
    for (const Row& r : {Row{nullptr, ReframeAspectPreset::vertical9x16, "my_clip_01_reframe_9x16"},
                         Row{&best, ReframeAspectPreset::vertical9x16, "my_clip_01_best_take_reframe_9x16"},
                         Row{&unlabelled, ReframeAspectPreset::vertical9x16, "my_clip_01_sub1_reframe_9x16"},
                         Row{&empty, ReframeAspectPreset::square1x1, "my_clip_01_sub4_reframe_1x1"},  // as listed: "Subclip 4"
                         Row{&bangs, ReframeAspectPreset::vertical9x16, "my_clip_01__reframe_9x16"},
                         Row{nullptr, ReframeAspectPreset::portrait4x5, "my_clip_01_reframe_4x5"},
                         Row{nullptr, ReframeAspectPreset::crop16x9, "my_clip_01_reframe_16x9"},
                         Row{nullptr, ReframeAspectPreset::landscape16x9, "my_clip_01_reframe_16x9"}})
        EXPECT_EQ(ReframeViewModel::filenameStem(clip, r.sub, r.aspect), r.stem);

    // A space turns into an underscore, while the tab, brackets and slash vanish without one.
    // Accented letters are kept and lowercased.
    EXPECT_EQ(ReframeViewModel::slug("Ünïcode Tëst\t(2)/é"), "ünïcode_tëst2é");
    const std::string longName(100, 'a');
    // The 80-character cap applies to the finished stem, so a long clip name pushes out the
    // subclip and aspect parts entirely.
    EXPECT_EQ(ReframeViewModel::filenameStem(clipNamed(longName + ".mov"), &best, ReframeAspectPreset::square1x1),
              std::string(80, 'a'));
    // Characters, not bytes: 85 two-byte letters keep 80.
    std::string umlauts;
    for (int i = 0; i < 85; ++i) umlauts += "ä";
    // Each "ä" is two bytes in UTF-8, so 80 letters are 160 bytes.
    EXPECT_EQ(ReframeViewModel::filenameStem(clipNamed(umlauts + ".mov"), nullptr, ReframeAspectPreset::square1x1),
              umlauts.substr(0, 160));
}

TEST(ReframeViewModel, TypedStemsStayUntilEmptied) {
    ReframeViewModel vm;
    EXPECT_EQ(vm.crop(), (NormalizedRect{0.25, 0, 0.5, 1}));
    EXPECT_EQ(vm.aspectPreset(), ReframeAspectPreset::vertical9x16);
    EXPECT_TRUE(vm.includeAudio());
    const VideoItem a = clipNamed("A.mov"), b = clipNamed("B.mov");
    vm.setSourceVideo(a);
    EXPECT_EQ(vm.outputFilenameStem(), "a_reframe_9x16");
    vm.applyAutoStem(a, nullptr, ReframeAspectPreset::square1x1);
    EXPECT_EQ(vm.outputFilenameStem(), "a_reframe_1x1");
    vm.outputFilenameStem.set("mine");
    vm.setSourceVideo(b);
    EXPECT_EQ(vm.outputFilenameStem(), "mine");
    // The automatic stem is still recomputed and remembered while the typed one stays on show.
    EXPECT_EQ(vm.lastAutoFilenameStem(), "b_reframe_9x16");
    vm.outputFilenameStem.set("");
    vm.applyAutoStem(b, nullptr, ReframeAspectPreset::portrait4x5);
    EXPECT_EQ(vm.outputFilenameStem(), "b_reframe_4x5");
}

TEST(ReframeViewModel, EqualValuesNotifyNobody) {
    ReframeViewModel vm;
    QSignalSpy spy(&vm, &ReframeViewModel::changed);
    // This equals the default crop, so setting it must stay silent; the later trimIn change shows
    // that the spy does receive signals.
    vm.crop.set(NormalizedRect{0.25, 0, 0.5, 1});
    vm.trimIn.set(std::nullopt);
    vm.panStart.set(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    vm.trimIn.set(1.0);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ReframeViewModel, OutputNamesAndTheirCollisionSuffix) {
    TempDir dir;
    ReframeViewModel vm;
    EXPECT_FALSE(vm.makeOutputPath({}));
    vm.outputDestinationFolder.set(dir.path());
    // With a folder but no clip there is no stem, so a fixed fallback name is used.
    EXPECT_EQ(vm.makeOutputPath({}), dir / "reframe-output.mp4");

    vm.setSourceVideo(clipNamed("My Clip 01.MOV"));
    const fs::path plain = dir / "my_clip_01_reframe_9x16.mp4";
    EXPECT_EQ(vm.makeOutputPath({}), plain);
    // A path in the passed set is enough to force the suffix, even with no such file on disk; the
    // next check covers a file on disk with an empty set.
    EXPECT_THAT(vm.makeOutputPath({plain})->string(), kSuffixed);
    writeFile(plain, "taken");
    EXPECT_THAT(vm.makeOutputPath({})->string(), kSuffixed);
    EXPECT_THAT(ReframeViewModel::collisionSuffix(), testing::MatchesRegex("[0-9a-f]{12}-[0-9a-f]{8}"));

    // A typed "/" never leads into a sub-folder.
    vm.outputFilenameStem.set("../up/and/away");
    const fs::path typed = *vm.makeOutputPath({});
    EXPECT_EQ(typed.parent_path(), dir.path());
    // Each "/" becomes "_", so the leading dots are just part of a file name.
    EXPECT_EQ(typed.filename(), ".._up_and_away.mp4");
}

TEST(ReframeViewModel, EnqueueCapturesTheSettings) {
    EnqueueRig r;
    r.vm.aspectPreset.set(ReframeAspectPreset::portrait4x5);
    r.vm.panStart.set(NormalizedRect{0, 0, 0.5, 1});  // a single key is ignored
    r.vm.trimIn.set(1.0);
    r.vm.includeAudio.set(false);
    r.vm.outputFilenameStem.set("first");
    test::await(r.vm.enqueue(r.rig.store, r.queue));
    // Asserted, not expected, because front() on an empty list is undefined.
    ASSERT_EQ(r.queue.jobs().size(), 1u);
    const Job& job = r.queue.jobs().front();
    EXPECT_EQ(job.displayName, "My Clip 01.MOV → 4:5");
    EXPECT_EQ(job.aspectPreset, ReframeAspectPreset::portrait4x5);
    EXPECT_EQ(job.sourceVideoId, "V1");
    EXPECT_EQ(job.input.source, "/footage/My Clip 01.MOV");
    EXPECT_EQ(job.input.destination, r.dir / "first.mp4");
    EXPECT_EQ(job.input.outputWidth, 1080);
    // 4:5 at a width of 1080 gives 1080 × 5 / 4 = 1350.
    EXPECT_EQ(job.input.outputHeight, 1350);
    EXPECT_EQ(job.input.crop, (NormalizedRect{0.25, 0, 0.5, 1}));
    EXPECT_FALSE(job.input.endCrop);
    EXPECT_EQ(job.input.trimInSeconds, 1.0);
    EXPECT_FALSE(job.input.trimOutSeconds);
    EXPECT_FALSE(job.input.includeAudio);
    EXPECT_EQ(r.rig.backups->written, 1);

    r.vm.panEnd.set(NormalizedRect{0.5, 0, 0.5, 1});
    r.vm.outputFilenameStem.set("second");
    test::await(r.vm.enqueue(r.rig.store, r.queue));
    ASSERT_EQ(r.queue.jobs().size(), 2u);
    // With both pan keys set, the start key replaces the plain crop and the end key becomes
    // endCrop.
    EXPECT_EQ(r.queue.jobs().back().input.crop, (NormalizedRect{0, 0, 0.5, 1}));
    EXPECT_EQ(r.queue.jobs().back().input.endCrop, (NormalizedRect{0.5, 0, 0.5, 1}));
}

TEST(ReframeViewModel, EnqueueNeedsAClipThenAFolder) {
    EnqueueRig r;
    ReframeViewModel bare;
    test::await(bare.enqueue(r.rig.store, r.queue));
    // This model lacks a folder too, so the message shows that the clip is checked first.
    EXPECT_EQ(bare.errorMessage(), "No source clip selected.");
    r.vm.outputDestinationFolder.set(std::nullopt);
    test::await(r.vm.enqueue(r.rig.store, r.queue));
    EXPECT_EQ(r.vm.errorMessage(), "Choose a destination folder first.");
    EXPECT_TRUE(r.queue.jobs().empty());
    // Refused calls stop before the backup is written.
    EXPECT_EQ(r.rig.backups->written, 0);
}

// Two enqueues made while the first one's backup is still being written pick different names.
TEST(ReframeViewModel, AnEnqueueAwaitingItsBackupHoldsItsName) {
    EnqueueRig r;
    r.rig.backups->gate = std::make_shared<ServiceGate>();
    r.rig.backups->gate->call = "writeBackup";
    // A QCoro task runs at once up to its first suspension, so the first call has claimed its name
    // before the second starts.
    auto first = r.vm.enqueue(r.rig.store, r.queue);
    auto second = r.vm.enqueue(r.rig.store, r.queue);
    EXPECT_TRUE(r.queue.jobs().empty());
    // Release must come before the awaits, since both calls are waiting at the gate.
    r.rig.backups->gate->release();
    test::await(std::move(first));
    test::await(std::move(second));
    ASSERT_EQ(r.queue.jobs().size(), 2u);
    // The two backups may come back in either order; the names are what matters.
    fs::path a = r.queue.jobs()[0].input.destination, b = r.queue.jobs()[1].input.destination;
    if (b == r.dir / "my_clip_01_reframe_9x16.mp4") std::swap(a, b);
    EXPECT_EQ(a, r.dir / "my_clip_01_reframe_9x16.mp4");
    EXPECT_NE(a, b);
    EXPECT_THAT(b.string(), kSuffixed);
    // A finished job's name is free again.
    EXPECT_TRUE(r.queue.takenDestinations().empty());
    // Nothing was rendered, so no file holds the plain name either and it is offered again without
    // a suffix.
    EXPECT_EQ(r.vm.makeOutputPath(r.queue.takenDestinations()), a);
}
