/*
 * Drives the review player engine with real media files and checks what it publishes: time, rate,
 * duration, frame rate, size, range and failure. Loads, seeks and playback finish through the Qt
 * event loop, so a test either awaits a load or runs events until the expected value appears;
 * values checked without waiting must already be set when the call returns. The first group of
 * tests covers loading, seeking, stepping and the playback range. The second covers the
 * composition that turns and grades the preview picture, built from a clip, a grade, a rotation
 * and the stored preview setting.
 */
#include "review/PlayerEngine.h"

#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

MediaPlayer::Options silent() {
    MediaPlayer::Options options;
    options.audioOutput = false;
    return options;
}

// A decoder that falls behind: every seek is held back 0.3 s before it is carried out.
MediaPlayer::Options slowSeeks() {
    MediaPlayer::Options options = silent();
    options.seekDelay = std::chrono::milliseconds(300);
    return options;
}

// Runs the event loop until `done` holds; false after a generous time (the sanitizer build is slow).
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // running any events. Each pass handles events for at most about 10 ms before it looks again.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for `ms`, as the time between two presses of a key.
void runEventsFor(int ms) { waitUntil([] { return false; }, ms); }

// Shares the generated clips among all tests of the group, since encoding them is slow, but gives
// each test a new engine that starts idle and silent.
class PlayerEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // 2 s at 25 fps, 320×240, with a tone.
        clip25_ = *dir_ / "clip25.mp4";
        // A key frame is asked for every 25 frames, once a second here, so a seek to a time such
        // as 0.52 s must be exact and cannot settle for the key frame before it.
        generateMedia(clip25_, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25",
                                "-c:a", "aac", "-shortest"});
        wide_ = *dir_ / "wide.mp4";
        generateMedia(wide_, {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=1", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p"});
        audio_ = makeAudioOnly(*dir_);
    }
    // The folder is held by a static pointer because it has to outlive the fixture object made for
    // each single test.
    static void TearDownTestSuite() { delete dir_; }

    // Has to return void, because ASSERT_TRUE leaves the function without a value. It ends only
    // this helper and not the test that called it.
    void loadReady(const fs::path& clip) {
        await(engine.load(clip));
        ASSERT_TRUE(engine.isReady());
    }
    // Seeks and waits for the published time to settle on `expected`.
    void expectSeekLandsAt(const std::function<void()>& move, double expected) {
        move();
        // The tolerance is far below one tick of 1/600 s, so the time must be the expected one and
        // not merely a neighbouring tick.
        EXPECT_TRUE(waitUntil([&] { return std::abs(engine.currentTime().seconds() - expected) < 1e-9; }))
            << "published " << engine.currentTime().seconds() << ", expected " << expected;
    }

    static inline TempDir* dir_ = nullptr;
    static inline fs::path clip25_, wide_, audio_;
    PlayerEngine engine{silent()};
};

TEST_F(PlayerEngineTest, StartsIdleWithTheDocumentedValues) {
    EXPECT_FALSE(engine.path());
    EXPECT_EQ(engine.duration(), MediaTime::zero());
    EXPECT_EQ(engine.rate(), 0.f);
    // 30 is the rate in force until a file supplies its own, and stepping needs some rate at any
    // time.
    EXPECT_EQ(engine.fps(), 30.0);
    EXPECT_EQ(engine.naturalSize(), QSizeF(0, 0));
    EXPECT_FALSE(engine.isReady());
    EXPECT_FALSE(engine.playbackConstraint());
}

TEST_F(PlayerEngineTest, LoadPublishesTheClipsFacts) {
    loadReady(clip25_);
    EXPECT_EQ(engine.path(), clip25_);
    // The sound is coded in blocks of fixed length, so the file need not last exactly 2 s.
    EXPECT_NEAR(engine.duration().seconds(), 2.0, 0.05);
    EXPECT_EQ(engine.fps(), 25.0);
    EXPECT_EQ(engine.naturalSize(), QSizeF(320, 240));
    EXPECT_EQ(engine.player().rate(), 0.f);
}

TEST_F(PlayerEngineTest, AudioOnlyFileIsReadyWithDefaultRateAndNoSize) {
    loadReady(audio_);
    // With no picture track the rate and size keep their idle values, so being ready must not be
    // judged by them.
    EXPECT_EQ(engine.fps(), 30.0);
    EXPECT_EQ(engine.naturalSize(), QSizeF(0, 0));
    EXPECT_GT(engine.duration().seconds(), 0);
}

TEST_F(PlayerEngineTest, UnreadableFileStaysNotReadyAndKeepsItsUrl) {
    const fs::path bogus = makeTextMov(*dir_);
    // The load ends normally for a file that cannot be read. The failure shows in the engine's
    // state and not as an exception.
    await(engine.load(bogus));
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.path(), bogus);
    EXPECT_EQ(engine.duration(), MediaTime::zero());
}

// A damaged clip (its header cut off) and a file that is no media at all: the engine says why it cannot
// play them, and neither the play button, Space nor a shuttle key starts a playback that shows nothing.
TEST_F(PlayerEngineTest, FileThatCannotBePlayedFailsWithAReasonAndNeverPlays) {
    const fs::path cut = makeTruncatedClip(*dir_, "A001.mp4");
    const fs::path text = makeTextMov(*dir_);
    for (const fs::path& file : {cut, text}) {
        SCOPED_TRACE(file.filename().string());
        // The load is started but not yet awaited, so the rate below reaches the player before the
        // file is known to be bad.
        auto loading = engine.load(file);
        engine.player().setRate(1);  // Space pressed while the clip opens
        await(std::move(loading));
        EXPECT_FALSE(engine.isReady());
        ASSERT_TRUE(engine.failure());
        EXPECT_NE(engine.failure()->find(file.filename().string()), std::string::npos) << *engine.failure();
        // The player reports its failure through the event loop, possibly after the load has
        // ended, so the rates are checked only once it has arrived.
        ASSERT_TRUE(waitUntil([&] { return engine.player().status() == MediaPlayer::Status::failed; }));
        EXPECT_EQ(engine.rate(), 0.f) << "a rate set while opening is dropped when the file fails";
        for (const float rate : {1.f, 2.f, -1.f}) {
            engine.player().setRate(rate);
            EXPECT_EQ(engine.player().rate(), 0.f) << rate;
            EXPECT_EQ(engine.rate(), 0.f) << rate;
        }
    }
    // The next clip starts afresh and plays.
    QSignalSpy failureChanges(&engine, &PlayerEngine::failureChanged);
    loadReady(clip25_);
    EXPECT_FALSE(engine.failure());
    EXPECT_EQ(failureChanges.count(), 1);
    engine.player().setRate(1);
    EXPECT_EQ(engine.rate(), 1.f);
    engine.player().setRate(0);
}

// A file its check refuses (reached through a link nobody approved) is not opened: the sentence is the failure, no
// item is installed and nothing plays. The next clip the check admits plays as ever.
TEST_F(PlayerEngineTest, AFileTheSourceCheckRefusesIsNeverOpened) {
    const std::string sentence = "Refused clip25.mp4: it is reached through a link.";
    // Records each question put to the check. The comparison below then shows that it is asked
    // once per load, in order, with the path that was given.
    std::vector<fs::path> asked;
    engine.setSourceCheck([&](const fs::path& file) -> std::optional<std::string> {
        asked.push_back(file);
        if (file == clip25_) return sentence;
        return std::nullopt;
    });
    await(engine.load(clip25_));
    EXPECT_EQ(engine.failure(), sentence);
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.player().currentItem(), nullptr);
    EXPECT_EQ(engine.duration(), MediaTime::zero());
    engine.player().setRate(1);
    EXPECT_EQ(engine.rate(), 0.f);

    loadReady(audio_);
    EXPECT_FALSE(engine.failure());
    EXPECT_EQ(asked, (std::vector<fs::path>{clip25_, audio_}));
    // The check holds references to locals of this test, while the engine is a member that lives
    // longer, so it is taken out before they go.
    engine.setSourceCheck({});
}

TEST_F(PlayerEngineTest, OvertakenLoadNeverPublishesItsFacts) {
    std::vector<QSizeF> sizes;
    std::vector<double> rates;
    QObject::connect(&engine, &PlayerEngine::naturalSizeChanged, [&] { sizes.push_back(engine.naturalSize()); });
    QObject::connect(&engine, &PlayerEngine::fpsChanged, [&] { rates.push_back(engine.fps()); });
    // Both loads are under way before either is awaited. The overtaken one still has to complete,
    // or the first await would not return.
    auto first = engine.load(clip25_);
    auto second = engine.load(wide_);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(engine.path(), wide_);
    EXPECT_EQ(engine.naturalSize(), QSizeF(640, 360));
    // A single entry means that neither the first clip's 320×240 nor a reset to the 0×0 already in
    // force was announced.
    EXPECT_EQ(sizes, (std::vector<QSizeF>{QSizeF(640, 360)}));
    // Only 25 would give the first clip away; the second runs at 30, the same as the default.
    EXPECT_TRUE(std::find(rates.begin(), rates.end(), 25.0) == rates.end());
    EXPECT_TRUE(engine.isReady());
}

TEST_F(PlayerEngineTest, SeeksClampToTheClipAndThenToTheRange) {
    loadReady(clip25_);
    const double end = engine.duration().seconds();
    struct Case {
        // An empty range means the whole clip. With 0.4 to 1.2 set, a request for 1.9 lies inside
        // the 2 s clip and is still pulled back to 1.2.
        std::optional<std::pair<double, double>> range;
        double request, expected;
    } cases[] = {
        {{}, -5, 0}, {{}, 99, end}, {{}, 0.52, 0.52}, {{{0.4, 1.2}}, 0.1, 0.4}, {{{0.4, 1.2}}, 1.9, 1.2}, {{{0.4, 1.2}}, 0.8, 0.8},
    };
    for (const Case& c : cases) {
        if (c.range) engine.setPlaybackConstraint(c.range->first, c.range->second);
        else engine.clearPlaybackConstraint();
        expectSeekLandsAt([&] { engine.seek(c.request); }, c.expected);
    }
}

TEST_F(PlayerEngineTest, SeekBeforeAnyClipGoesToZero) {
    engine.seek(3);
    // With no clip the duration is zero, which leaves zero as the only time to go to. It is
    // checked at once, without running events.
    EXPECT_EQ(engine.currentTime(), MediaTime::zero());
}

TEST_F(PlayerEngineTest, StepsMoveOneFrameAndStayInsideTheClipAndRange) {
    loadReady(clip25_);
    // A frame at 25 fps lasts 0.04 s, so the steps go 0.04, then 0.04 + 0.20 = 0.24, then 0.20,
    // and 50 frames back stops at 0.
    expectSeekLandsAt([&] { engine.stepFrames(1); }, 0.04);
    expectSeekLandsAt([&] { engine.stepFrames(5); }, 0.24);
    expectSeekLandsAt([&] { engine.stepFrames(-1); }, 0.2);
    expectSeekLandsAt([&] { engine.stepFrames(-50); }, 0);
    const double end = engine.duration().seconds();
    expectSeekLandsAt([&] { engine.seek(end); }, end);
    expectSeekLandsAt([&] { engine.stepFrames(1); }, end);
    // From 0.56 three frames on would be 0.68, which the range cuts to 0.6; nine frames back from
    // there would be 0.24, which it raises to 0.4.
    engine.setPlaybackConstraint(0.4, 0.6);
    expectSeekLandsAt([&] { engine.seek(0.56); }, 0.56);
    expectSeekLandsAt([&] { engine.stepFrames(3); }, 0.6);
    expectSeekLandsAt([&] { engine.stepFrames(-9); }, 0.4);
}

// At 29.97 fps a frame is 20.02 ticks of 1/600 s long: adding 1/fps and rounding to a tick would land back
// inside the frame on screen, so every step has to reach the next frame's first tick.
TEST_F(PlayerEngineTest, StepsAtNtscRatesReachTheNextFrame) {
    const fs::path ntsc = *dir_ / "ntsc.mp4";
    generateMedia(ntsc, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=1", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p"});
    loadReady(ntsc);
    for (int frame = 1; frame <= 4; ++frame) {
        const double start = frame * 1001.0 / 30000.0;
        // Frame 1 starts at 20.02 ticks, so the first tick inside it is 21, or 0.035 s. Rounding
        // to 20 would give 0.0333 s, still within frame 0. The small subtraction keeps a start
        // that falls exactly on a tick from being pushed to the next by floating-point error.
        expectSeekLandsAt([&] { engine.stepFrames(1); }, std::ceil(start * 600 - 1e-6) / 600);
        EXPECT_EQ(std::floor(engine.currentTime().seconds() * 30000.0 / 1001.0 + 1e-6), frame);
    }
}

// Moves asked for 0.1 s apart while every seek takes longer: each goes on from where the last one asked to go,
// and a seek that lands after a later one was asked for does not pull the time back.
TEST_F(PlayerEngineTest, MovesAskedForWhileSeeksAreUnderWayGoOnFromTheLastRequest) {
    // The delay is an option given at construction, so this test needs an engine of its own.
    PlayerEngine slow{slowSeeks()};
    await(slow.load(clip25_));
    // The player has opened the file, so the first seek starts at once and the later ones overtake it.
    ASSERT_TRUE(waitUntil([&] { return slow.player().status() == MediaPlayer::Status::ready; }));
    std::vector<double> published;
    QObject::connect(&slow, &PlayerEngine::currentTimeChanged, [&] { published.push_back(slow.currentTime().seconds()); });
    // Each move reads the published time, so a request has to be published at once. If it waited
    // for its seek, the second move would start from 0 again and ask for 0.4 instead of 0.8.
    const std::function<void()> moves[] = {
        [&] { slow.seek(slow.currentTime().seconds() + 0.4); }, [&] { slow.seek(slow.currentTime().seconds() + 0.4); },
        [&] { slow.stepFrames(5); },                            [&] { slow.seek(slow.currentTime().seconds() - 0.4); },
        [&] { slow.stepFrames(-2); },
    };
    for (const auto& move : moves) {
        move();
        runEventsFor(100);
    }
    // Leaves time for delayed seeks to land. Any of them that published its own time would add an
    // entry to the list.
    runEventsFor(1000);
    // The requests add up as 0 + 0.4, + 0.4, + 5 × 0.04, - 0.4 and - 2 × 0.04.
    EXPECT_EQ(published, (std::vector<double>{0.4, 0.8, 1.0, 0.6, 0.52}));
}

// Pausing publishes the time the player holds, which the last tick of playback may not have reached.
TEST_F(PlayerEngineTest, PausingPublishesTheTimeWhereThePlayerStopped) {
    loadReady(clip25_);
    engine.player().setRate(1);
    ASSERT_TRUE(waitUntil([&] { return engine.currentTime().seconds() > 0.3; }));
    engine.player().setRate(0);
    // No events run between the pause and this check, so the time must be published within the
    // call that sets the rate to 0.
    EXPECT_EQ(engine.currentTime(), engine.player().currentTime());
}

TEST_F(PlayerEngineTest, EmptyOrInvertedRangeSetsNoConstraintAndRemovesTheOldOne) {
    for (auto [in, out] : {std::pair{8.0, 8.0}, std::pair{9.0, 8.0}}) {
        // A valid range is set in each round so that the bad one has something to remove. The spy
        // is created after it and counts only the second write.
        engine.setPlaybackConstraint(1, 2);
        ASSERT_TRUE(engine.playbackConstraint());
        QSignalSpy writes(&engine, &PlayerEngine::playbackConstraintChanged);
        engine.setPlaybackConstraint(in, out);
        EXPECT_FALSE(engine.playbackConstraint());
        EXPECT_GE(writes.count(), 1);
    }
    QSignalSpy writes(&engine, &PlayerEngine::playbackConstraintChanged);
    engine.clearPlaybackConstraint();
    EXPECT_EQ(writes.count(), 1) << "every write of the range notifies, even an unchanged one";
}

TEST_F(PlayerEngineTest, PlayingThroughTheOutPointPausesAndReturnsToTheInPoint) {
    loadReady(clip25_);
    engine.setPlaybackConstraint(0.2, 0.6);
    expectSeekLandsAt([&] { engine.seek(0.2); }, 0.2);
    engine.player().setRate(1);
    // Waiting for the start first matters: the rate is 0 before playback too, so the next wait
    // could otherwise succeed before anything had played.
    ASSERT_TRUE(waitUntil([&] { return engine.rate() == 1.f; }));
    ASSERT_TRUE(waitUntil([&] { return engine.rate() == 0.f; })) << "playback did not stop at the out point";
    // The way back to the in point is a seek, which may land after the rate has dropped to 0.
    EXPECT_TRUE(waitUntil([&] { return std::abs(engine.currentTime().seconds() - 0.2) < 1e-9; }));
    EXPECT_TRUE(engine.playbackConstraint());
}

TEST_F(PlayerEngineTest, LoadingRemovesTheRangeAndResetsTheFacts) {
    loadReady(clip25_);
    engine.setPlaybackConstraint(0.2, 0.6);
    auto next = engine.load(wide_);
    // These checks come before the await, so the range and the old clip's facts must be gone as
    // soon as load returns, not when the new file has opened.
    EXPECT_FALSE(engine.playbackConstraint());
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.fps(), 30.0);
    EXPECT_EQ(engine.duration(), MediaTime::zero());
    await(std::move(next));
    EXPECT_TRUE(engine.isReady());
}

TEST_F(PlayerEngineTest, DestroyedWhileLoadingPublishesNothing) {
    auto engine2 = std::make_unique<PlayerEngine>(silent());
    auto pending = engine2->load(clip25_);
    engine2.reset();
    // The pending result outlives its engine, and awaiting it must still come to an end.
    await(std::move(pending));
}

// Builds compositions from a clip, a preference store and a render service of its own. The order
// of the members matters: the clip and the settings file lie in `dir`, `preferences` is built on
// `settings`, and `colors` on `pool`.
class PreviewCompositionTest : public ::testing::Test {
protected:
    std::optional<VideoComposition> make(std::optional<ColorAdjustment> grade, std::optional<int> rotation) {
        return await(PlayerEngine::makePreviewComposition(clip, std::move(grade), rotation, preferences, colors));
    }
    // Writes the stored key itself, and the next call to make must see the new value. A test that
    // does not call this runs with the preview on, which is the default.
    void setPreview(bool on) { settings.setValue(AppPreferences::kColorPreviewEnabledKey, on); }
    // Whether the composition's filter changes a mid-grey picture.
    static bool grades(const VideoComposition& composition) {
        if (!composition.picture.grade) return false;
        std::vector<uint8_t> pixels(4 * 4 * 4, 128);
        VideoFrame frame;
        frame.width = frame.height = 4;
        // Four pixels of four bytes make a line of 16 bytes. The frame only points at `pixels`,
        // which the filter changes in place.
        frame.bytesPerLine = 16;
        frame.data = pixels.data();
        composition.picture.grade(frame);
        return std::any_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 128; });
    }

    TempDir dir;
    fs::path clip = makeClip(dir);
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    ColorAdjustment brighter = [] {
        ColorAdjustment grade;
        grade.enabled = true;
        grade.exposure = 1;
        return grade;
    }();
};

TEST_F(PreviewCompositionTest, UnrotatedClipsAreGradedOnlyWhileThePreviewIsOn) {
    EXPECT_TRUE(make({}, {}) == std::nullopt);
    // A default grade is treated like no grade at all, so the clip plays without the cost of a
    // composition.
    EXPECT_TRUE(make(ColorAdjustment{}, {}) == std::nullopt) << "a neutral grade needs no composition";
    auto graded = make(brighter, {});
    ASSERT_TRUE(graded);
    EXPECT_TRUE(grades(*graded));
    setPreview(false);
    EXPECT_TRUE(make(brighter, {}) == std::nullopt);
}

TEST_F(PreviewCompositionTest, RotatedClipsAreAlwaysTurnedAndGradedOnlyWhileThePreviewIsOn) {
    auto turned = make(brighter, 90);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->picture.rotationDegrees, 90);
    // The 320×240 clip turned by a quarter swaps its sides.
    EXPECT_EQ(turned->renderWidth, 240);
    EXPECT_EQ(turned->renderHeight, 320);
    EXPECT_TRUE(grades(*turned));
    setPreview(false);
    // Switching the preview off drops only the grade. The rotation belongs to how the clip is
    // shown, so a composition is still returned.
    turned = make(brighter, 90);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->picture.rotationDegrees, 90);
    EXPECT_FALSE(grades(*turned));
    // Zero and no value differ: without a value, and without a grade, there would be no
    // composition.
    ASSERT_TRUE(make({}, 0)) << "a rotation of 0 still replaces the file's own";
}

TEST_F(PreviewCompositionTest, UnreadableFileGivesNoComposition) {
    clip = makeTextMov(dir);
    EXPECT_TRUE(make(brighter, {}) == std::nullopt);
    // A rotation otherwise calls for a composition by itself, but not when the file cannot be
    // read.
    EXPECT_TRUE(make(brighter, 90) == std::nullopt);
}

}  // namespace
