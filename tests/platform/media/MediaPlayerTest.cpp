/*
 * Plays short generated clips through a real MediaPlayer and checks what it publishes: pictures,
 * time, status, signals and observer calls. A test hands the player an item, steers it with seek
 * and setRate, then polls with a wait that keeps the Qt event loop running until the expected
 * state appears. To know which picture is on screen, a test puts a grade callback into the
 * composition that writes a serial number into the pixels, then reads it back from the published
 * image. The callback runs off the test thread, so state shared with it is locked or atomic. The
 * clips are made once and shared; players are created inside each test.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/VideoOutput.h"
#include "support/MediaFixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace dorvik;
using namespace dorvik::test;

namespace {

constexpr int kTimeoutMs = 20000;  // generous: the sanitizer build on a loaded machine

// A frame lasts 1001/30000 s, so frame 45 starts at 45045/30000 = 1.5015 s. The cast comes before
// the multiplication so that the product is formed in 64 bits.
MediaTime ntsc(int frame) { return {static_cast<int64_t>(frame) * 1001, 30000}; }
// A frame lasts 1/25 s, so frame 26 starts at 1.04 s and its span ends at 1.08 s.
MediaTime pal(int frame) { return {static_cast<int64_t>(frame), 25}; }

// Stamps every picture it draws with a serial number in its first pixel and remembers the frame time of
// each, so a test can tell exactly which frame a published image shows and which item drew it.
class Stamper {
public:
    // Two stampers in one test start at 1 and 1 << 20, so a serial alone tells whose picture it
    // is. Only three bytes are stored in a picture, so serials must stay below 1 << 24.
    explicit Stamper(uint32_t firstSerial) : next_(firstSerial) {}

    // The returned composition holds a pointer to this object. Declare the stamper before the
    // player, so that it is destroyed after the player and no late draw reaches a dead object.
    VideoComposition composition(std::optional<int> rotation = {}) {
        VideoComposition c;
        c.picture.rotationDegrees = rotation;
        // Runs on a thread of the player while the test thread reads the same map, hence the lock.
        // A picture drawn again gets a new serial with the same time, which is how redraws become
        // countable.
        c.picture.grade = [this](VideoFrame& frame) {
            std::lock_guard lock(mutex_);
            const uint32_t serial = next_++;
            times_[serial] = frame.time;
            // Lowest byte first: serial 1 << 20 is stored as 0, 0, 16. The fourth byte of the
            // pixel is left alone.
            frame.data[0] = serial & 0xff, frame.data[1] = (serial >> 8) & 0xff, frame.data[2] = (serial >> 16) & 0xff;
        };
        return c;
    }
    // Must mirror the byte order used in the grade. The image must not be null, because a null
    // image has no bits to read; timeOf checks this first, other callers check or wait for a
    // picture themselves.
    static uint32_t serialOf(const QImage& image) {
        const uchar* p = image.constBits();
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    // Gives nothing for a null image and for a serial this stamper never issued, so with two
    // stampers it also answers whether the picture is its own.
    std::optional<MediaTime> timeOf(const QImage& image) const {
        if (image.isNull()) return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto it = times_.find(serialOf(image));
        return it == times_.end() ? std::nullopt : std::optional(it->second);
    }
    // Serials are unique, so the number of map entries equals the number of draws, including draws
    // whose picture was never published.
    size_t calls() const {
        std::lock_guard lock(mutex_);
        return times_.size();
    }
    // Counts how often the picture at exactly this time was drawn; 1 means it was never redrawn.
    size_t drawsOf(MediaTime time) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(times_.begin(), times_.end(), [&](const auto& t) { return t.second == time; }));
    }

private:
    mutable std::mutex mutex_;
    uint32_t next_;
    std::map<uint32_t, MediaTime> times_;
};

// With audio output off, time still has to advance, which the audio-only test relies on.
MediaPlayer::Options silent() {
    MediaPlayer::Options o;
    o.audioOutput = false;
    return o;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the clips are encoded only
    // once. Tests must treat them as read-only.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // Two seconds at 25 pictures a second give frames 0 to 49, with keyframes at 0 and 25.
        // Many targets below are chosen around frame 25.
        pal_ = makeRateClip(*dir_, "pal.mp4", "25", 2.0, 25);
        ntsc_ = makeRateClip(*dir_, "ntsc.mp4", "30000/1001", 2.0, 30, true);
        tone_ = makeAudioOnly(*dir_);
        halves_ = makeRotatedClip(*dir_);
        // Twelve seconds at a quarter picture a second give pictures at 0, 4 and 8 s.
        slow_ = makeRateClip(*dir_, "slow.mp4", "1/4", 12.0, 1, true);  // one picture every 4 s
        longGop_ = makeRateClip(*dir_, "long.mp4", "25", 2.0, 250, true);  // one keyframe
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Loads `path` and waits until it is ready with its first picture (when it has pictures).
    void load(MediaPlayer& player, const std::filesystem::path& path, std::optional<VideoComposition> c = {}) {
        // A failed ASSERT in this helper returns from the helper only, so the calling test carries
        // on after a failed load.
        player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(path, std::move(c)));
        // Depends on replaceCurrentItem setting the status to loading before it returns; otherwise
        // the status left from before would end the wait at once. Only the status is awaited, so
        // tests that need the picture itself wait for it separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.status() != MediaPlayer::Status::loading; }, kTimeoutMs));
        ASSERT_EQ(player.status(), MediaPlayer::Status::ready);
    }
    // qWaitFor processes events between polls, which lets queued signals and timers run on the
    // test thread. It returns false on timeout, so callers have to check the result.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kTimeoutMs); }

    static inline TempDir* dir_ = nullptr;
    static inline std::filesystem::path pal_, ntsc_, tone_, halves_, slow_, longGop_;
};

TEST_F(MediaPlayerTest, SeeksShowTheFrameWhoseSpanHoldsTheTime) {
    struct Case {
        const char* clip;
        MediaTime target;
        MediaTime frame;  // the frame expected on screen
    };
    // The order matters: the cases of a clip run on one player, so each seek starts where the
    // previous one left off. That is what makes some of them forward jumps and others backward
    // ones.
    const Case cases[] = {
        {"pal", pal(0), pal(0)},
        {"pal", pal(13), pal(13)},
        {"pal", MediaTime(1050, 1000), pal(26)},  // inside frame 26's span
        {"pal", pal(25), pal(25)},                // a keyframe
        {"pal", pal(7), pal(7)},                  // backwards, across a keyframe
        {"pal", MediaTime(599, 600), pal(24)},    // the last tick before a keyframe
        {"ntsc", ntsc(0), ntsc(0)},
        {"ntsc", ntsc(45), ntsc(45)},
        {"ntsc", MediaTime(900, 600), ntsc(44)},  // 1.5 s lies in frame 44 (1.468…1.502 s)
        {"ntsc", MediaTime(1001, 1000), ntsc(30)},
        {"ntsc", ntsc(3), ntsc(3)},
    };
    for (const char* clip : {"pal", "ntsc"}) {
        Stamper stamper(1);
        MediaPlayer player(silent());
        load(player, std::string(clip) == "pal" ? pal_ : ntsc_, stamper.composition());
        for (const Case& c : cases) {
            if (std::string(c.clip) != clip) continue;
            player.seek(c.target);
            // Time and picture are separate conditions. The player reports the requested time, not
            // the start of the frame: a seek to 1.05 s must read 1.05 s while the picture shown is
            // the one stamped 1.04 s.
            const bool shown = waitFor([&] {
                return player.currentTime() == c.target && stamper.timeOf(player.videoOutput()->frame()) == c.frame;
            });
            // Read again after the wait, so a failure message names the picture left on screen; -1
            // stands for no recognised picture.
            const auto got = stamper.timeOf(player.videoOutput()->frame());
            EXPECT_TRUE(shown) << clip << " seek to " << c.target.seconds() << " shows "
                               << (got ? got->seconds() : -1.0) << ", expected " << c.frame.seconds();
        }
    }
}

TEST_F(MediaPlayerTest, SeeksAreClampedToTheItemAndLaterSeeksReplacePendingOnes) {
    Stamper stamper(1);
    MediaPlayer player(silent());
    // Does not use load, because the first seek has to arrive while the item is still loading.
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(pal_, stamper.composition()));
    player.seek(MediaTime::fromSeconds(9));  // before the item is open: clamped once its length is known
    EXPECT_TRUE(waitFor([&] { return player.currentTime() == MediaTime(2, 1); }));
    // Once the item is open, the clamped time is visible as soon as seek returns, so the next
    // check needs no wait.
    player.seek(MediaTime::fromSeconds(-3));
    EXPECT_EQ(player.currentTime(), MediaTime::zero());
    // Both seeks are issued without running the event loop in between, so the second has to win
    // over one that is still pending.
    player.seek(MediaTime::fromSeconds(1.0));
    player.seek(MediaTime::fromSeconds(60));
    EXPECT_EQ(player.currentTime(), MediaTime(2, 1));
    // No frame starts at 2 s, so a seek to the very end shows the last picture, frame 49 at 1.96
    // s, while the time stays at 2 s.
    EXPECT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == pal(49); }));
    EXPECT_EQ(player.currentTime(), MediaTime(2, 1));
}

TEST_F(MediaPlayerTest, ASeekDuringPlaybackLandsOnTheExactFrame) {
    Stamper stamper(1);
    MediaPlayer player(silent());
    load(player, pal_, stamper.composition());
    for (const MediaTime target : {pal(40), pal(12), pal(30)}) {
        player.setRate(1);
        // framesShown keeps growing over the life of the player, so three more than this baseline
        // prove that playback is really running before the seek cuts in.
        const int64_t shown = player.statistics().framesShown;
        ASSERT_TRUE(waitFor([&] { return player.statistics().framesShown >= shown + 3; }));
        // Seeking first and pausing straight after checks that the pause neither drops the seek
        // nor lets playback move the time past the target.
        player.seek(target);
        player.setRate(0);
        EXPECT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == target; }))
            << "seek to " << target.seconds() << " shows " << stamper.timeOf(player.videoOutput()->frame()).value_or(MediaTime()).seconds();
        EXPECT_EQ(player.currentTime(), target);
    }
}

TEST_F(MediaPlayerTest, PlayingRunsToTheEndAndPausesThere) {
    struct Case {
        float rate;
        MediaTime from;
        MediaTime end;
    };
    // The start points keep the runs short: 0.3 s left at rate 1, 1 s at rate 4 taking 0.25 s, and
    // 0.3 s backwards at rate -2 taking 0.15 s.
    for (const Case& c : {Case{1, MediaTime(17, 10), MediaTime(2, 1)}, Case{4, MediaTime(1, 1), MediaTime(2, 1)},
                          Case{-2, MediaTime(3, 10), MediaTime::zero()}}) {
        MediaPlayer player(silent());
        load(player, pal_);
        player.seek(c.from);
        ASSERT_TRUE(waitFor([&] { return player.currentTime() == c.from; }));
        // The spies are created after the seek has settled, so they count only what playing
        // causes.
        QSignalSpy ended(&player, &MediaPlayer::reachedEnd);
        QSignalSpy rates(&player, &MediaPlayer::rateChanged);
        player.setRate(c.rate);
        EXPECT_TRUE(waitFor([&] { return ended.count() == 1; })) << "rate " << c.rate;
        EXPECT_EQ(player.rate(), 0.0f);
        // One change comes from setRate and one from the player stopping itself at the end. This
        // is an ASSERT because at(1) below would be out of range with fewer.
        ASSERT_EQ(rates.count(), 2);
        EXPECT_EQ(rates.at(1).at(0).toFloat(), 0.0f);
        EXPECT_EQ(player.currentTime(), c.end) << "rate " << c.rate;
        EXPECT_GT(player.statistics().framesShown, 1);
    }
}

TEST_F(MediaPlayerTest, BackwardsShowsEarlierFramesOneAfterAnother) {
    Stamper stamper(1);
    MediaPlayer player(silent());
    load(player, pal_, stamper.composition());
    player.seek(pal(30));  // across the keyframe at frame 25
    ASSERT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == pal(30); }));
    std::vector<MediaTime> shown;
    QObject::connect(player.videoOutput(), &VideoOutput::frameChanged,
                     [&] { shown.push_back(stamper.timeOf(player.videoOutput()->frame()).value_or(MediaTime())); });
    QSignalSpy ended(&player, &MediaPlayer::reachedEnd);
    player.setRate(-1);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    // Pictures may be dropped on a slow machine, so the test asks for a few and checks their
    // order, not that all thirty appear.
    ASSERT_GE(shown.size(), 3u);
    // Strictly earlier, so showing the same picture twice in a row fails too.
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i], shown[i - 1]) << "picture " << i;
    EXPECT_EQ(player.currentTime(), MediaTime::zero());
}

// Playing from where a seek left the paused player starts there: its picture is not decoded and drawn again.
TEST_F(MediaPlayerTest, PlayingFromAPausedSeekStartsWithoutDecodingItsPictureAgain) {
    for (const float rate : {2.0f, -1.0f}) {
        Stamper stamper(1);
        MediaPlayer player(silent());
        load(player, pal_, stamper.composition());
        player.seek(pal(30));
        ASSERT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == pal(30); }));
        // Taken once the seek's picture is on screen, so further draws belong to playback.
        const size_t before = stamper.calls();
        player.setRate(rate);
        ASSERT_TRUE(waitFor([&] { return stamper.calls() >= before + 3; })) << "rate " << rate;
        player.setRate(0);
        // The single draw allowed is the one made by the seek itself.
        EXPECT_EQ(stamper.drawsOf(pal(30)), 1u) << "rate " << rate;
    }
}

// A long GOP under a memory cap of a few pictures takes many passes; a crop shown in a small view makes the
// held pictures smaller than the stored ones, which must not cost the cropped part its detail.
TEST_F(MediaPlayerTest, BackwardsOverALongGopStaysInOrderAndWithinItsMemoryCap) {
    // At 12 bits a pixel this is 7200 bytes, while a full 160×120 picture takes 28800. The cap
    // below, 57600 bytes, therefore holds eight shrunk pictures but only two full ones. Frames 0
    // to 45 need 331200 bytes even when shrunk, so they cannot all be held at once.
    constexpr size_t kShrunk = 80 * 60 * 3 / 2;  // the crop's 40×30 drawn from a stored picture halved to 80×60
    MediaPlayer::Options options = silent();
    options.backwardBytes = 8 * kShrunk;
    Stamper stamper(1);
    VideoComposition cropped = stamper.composition();
    // Keeps the middle half in each direction: 160×120 becomes 80×60, which fits the 40×40 view as
    // 40×30.
    cropped.picture.crop = {PictureCropKey{MediaTime::zero(), PictureRect{0.25, 0.25, 0.5, 0.5}}};
    MediaPlayer player(options);
    // Set before loading, so that the first picture is already drawn for this view.
    player.videoOutput()->setViewSize({40, 40});
    load(player, longGop_, cropped);
    player.seek(pal(45));
    ASSERT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == pal(45); }));
    const QSize paused = player.videoOutput()->frame().size();
    ASSERT_EQ(paused, QSize(40, 30));
    std::vector<std::pair<MediaTime, QSize>> shown;
    QObject::connect(player.videoOutput(), &VideoOutput::frameChanged, [&] {
        // The frame is fetched once, so that the recorded time and size belong to the same
        // picture.
        const QImage frame = player.videoOutput()->frame();
        shown.emplace_back(stamper.timeOf(frame).value_or(MediaTime()), frame.size());
    });
    QSignalSpy ended(&player, &MediaPlayer::reachedEnd);
    player.setRate(-1);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    ASSERT_GE(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Pictures played backwards must match the paused one in size, although they are drawn
        // from shrunken copies.
        EXPECT_EQ(shown[i].second, paused) << "picture " << i;
        if (i > 0) {
            EXPECT_LT(shown[i].first, shown[i - 1].first) << "picture " << i << " at " << shown[i].first.seconds();
        }
    }
    const size_t peak = player.statistics().backwardBytesPeak;
    // A peak of zero would make the cap check below pass without anything having been held.
    EXPECT_GT(peak, 0u);
    EXPECT_LE(peak, options.backwardBytes);
}

TEST_F(MediaPlayerTest, PeriodicObserverFiresWhileTimeMovesAndOnceAfterEachSeek) {
    MediaPlayer player(silent());
    load(player, pal_);
    std::vector<MediaTime> reports;
    // An interval of 20/600 s is one report about every 33 ms.
    const auto token = player.addPeriodicTimeObserver(MediaTime(20, 600), [&](MediaTime t) { reports.push_back(t); });
    player.seek(MediaTime(1, 2));
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    // Compares the whole list, so a second report for the same seek would fail.
    EXPECT_EQ(reports, std::vector<MediaTime>{MediaTime(1, 2)});

    // Drops the seek's report, so that only reports from playing are counted below.
    reports.clear();
    QElapsedTimer clock;
    clock.start();
    player.setRate(1);
    ASSERT_TRUE(waitFor([&] { return player.currentTime() >= MediaTime(8, 10); }));
    player.setRate(0);
    const qint64 elapsed = clock.elapsed();
    const size_t whilePlaying = reports.size();
    EXPECT_GE(whilePlaying, 2u);
    // An upper bound from wall time, with two extra for the edges: 330 ms allows 12 reports. The
    // lower bound is loose because a loaded machine may deliver fewer.
    EXPECT_LE(whilePlaying, static_cast<size_t>(elapsed / 33 + 2));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // About three intervals long, enough for a wrongly running observer to show itself.
    QTest::qWait(100);
    EXPECT_EQ(reports.size(), whilePlaying) << "no reports while the time stands";

    player.removeTimeObserver(token);
    // This seek would have produced a report if the observer were still registered.
    player.seek(MediaTime::zero());
    ASSERT_TRUE(waitFor([&] { return player.currentTime() == MediaTime::zero(); }));
    QTest::qWait(50);
    EXPECT_EQ(reports.size(), whilePlaying);
}

TEST_F(MediaPlayerTest, BoundaryObserverFiresOnceWhenPlaybackCrossesForwards) {
    MediaPlayer player(silent());
    load(player, pal_);
    int crossed = 0, beyond = 0;
    // One boundary lies inside the clip, the other at 5 s, beyond its two seconds, where it can
    // never be reached.
    player.addBoundaryTimeObserver({MediaTime(3, 10)}, [&] { ++crossed; });
    player.addBoundaryTimeObserver({MediaTime(5, 1)}, [&] { ++beyond; });
    player.seek(MediaTime(1, 2));  // jumping over a boundary is not crossing it
    ASSERT_TRUE(waitFor([&] { return player.currentTime() == MediaTime(1, 2); }));
    // Jumps back over 0.3 s, so seeks pass the boundary in both directions before playback from
    // 0.1 to 0.6 s crosses it once.
    player.seek(MediaTime(1, 10));
    ASSERT_TRUE(waitFor([&] { return player.currentTime() == MediaTime(1, 10); }));
    EXPECT_EQ(crossed, 0);
    player.setRate(1);
    ASSERT_TRUE(waitFor([&] { return player.currentTime() >= MediaTime(6, 10); }));
    player.setRate(0);
    EXPECT_EQ(crossed, 1);
    EXPECT_EQ(beyond, 0);

    // The end of the item is a boundary like any other.
    int atEnd = 0;
    player.addBoundaryTimeObserver({MediaTime(2, 1)}, [&] { ++atEnd; });
    // Starts after the 0.3 s boundary, so the first observer's count must stay at 1 while the run
    // reaches the end.
    player.seek(MediaTime(18, 10));
    ASSERT_TRUE(waitFor([&] { return player.currentTime() == MediaTime(18, 10); }));
    QSignalSpy ended(&player, &MediaPlayer::reachedEnd);
    player.setRate(1);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(atEnd, 1);
    EXPECT_EQ(crossed, 1);
}

TEST_F(MediaPlayerTest, ReplacingTheItemWhilePlayingNeverShowsTheOldItemAgain) {
    // The old item would have to draw over a million pictures before its serials could be mistaken
    // for the new item's.
    Stamper first(1), second(1 << 20);
    MediaPlayer player(silent());
    load(player, pal_, first.composition());
    player.setRate(1);
    ASSERT_TRUE(waitFor([&] { return player.statistics().framesShown >= 3; }));
    std::vector<uint32_t> published;
    // Connected before the replacement, so it also catches an old picture published while the new
    // item is loading.
    QObject::connect(player.videoOutput(), &VideoOutput::frameChanged, [&] {
        const QImage f = player.videoOutput()->frame();
        if (!f.isNull()) published.push_back(Stamper::serialOf(f));
    });
    QSignalSpy items(&player, &MediaPlayer::currentItemChanged);
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(ntsc_, second.composition()));
    // These three checks run without waiting: the signal, the pause and the loading status must
    // all be in place when replaceCurrentItem returns.
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(player.rate(), 0.0f);  // a new item starts paused
    EXPECT_EQ(player.status(), MediaPlayer::Status::loading);
    ASSERT_TRUE(waitFor([&] { return player.status() == MediaPlayer::Status::ready; }));
    player.setRate(1);
    ASSERT_TRUE(waitFor([&] { return published.size() >= 3; }));
    for (uint32_t serial : published) EXPECT_GE(serial, 1u << 20);
}

// Clicking through clips replaces items faster than their decoders close. A new item opens only once the
// items it replaced are gone, and one replaced while it waits never opens at all.
TEST_F(MediaPlayerTest, AnItemOpensOnceTheItemsItReplacedAreGone) {
    // Atomic because the grade below runs on a player thread while the test thread sets and reads
    // them.
    std::atomic<bool> drawing{false}, release{false};
    VideoComposition held;  // the first item stays in its first picture's grade, so it cannot close yet
    held.picture.grade = [&](VideoFrame&) {
        drawing = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Stamper skipped(1), last(1 << 20);
    MediaPlayer player(silent());
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(pal_, held));
    // Waiting until the grade has been entered guarantees that the first item is busy before it is
    // replaced.
    ASSERT_TRUE(waitFor([&] { return drawing.load(); }));
    // This item is replaced before the first one can close, so it must never draw.
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(ntsc_, skipped.composition()));
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(pal_, last.composition()));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an item
    // that opens too early time to show itself.
    QTest::qWait(300);
    EXPECT_EQ(player.status(), MediaPlayer::Status::loading);
    EXPECT_EQ(last.calls(), 0u);

    // Lets the held grade return, after which the first item can close and the last one open.
    release = true;
    ASSERT_TRUE(waitFor([&] { return !player.videoOutput()->frame().isNull(); }));
    EXPECT_EQ(player.status(), MediaPlayer::Status::ready);
    EXPECT_GE(Stamper::serialOf(player.videoOutput()->frame()), 1u << 20);
    EXPECT_EQ(skipped.calls(), 0u);
}

TEST_F(MediaPlayerTest, AudioOnlyItemPlaysAndItsTimeMoves) {
    MediaPlayer player(silent());
    load(player, tone_);
    player.setRate(1);
    EXPECT_TRUE(waitFor([&] { return player.currentTime() >= MediaTime(3, 10); }));
    player.setRate(0);
    // Time advances without any picture ever being published.
    EXPECT_TRUE(player.videoOutput()->frame().isNull());
}

TEST_F(MediaPlayerTest, SwappingTheCompositionWhilePausedDrawsThePictureAgain) {
    MediaPlayer player(silent());
    load(player, pal_);
    ASSERT_TRUE(waitFor([&] { return !player.videoOutput()->frame().isNull(); }));
    const QImage before = player.videoOutput()->frame();
    std::atomic<int> calls = 0;
    VideoComposition red;
    red.picture.grade = [&](VideoFrame& f) {
        ++calls;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                // Rows are addressed through bytesPerLine, since a row may be longer than width ×
                // 4 bytes. Red is the first byte of a pixel.
                uint8_t* p = f.data + y * f.bytesPerLine + x * 4;
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
    };
    player.setVideoComposition(red);
    // Both conditions are needed: the grade has run before its picture is published, so the call
    // count alone would be too early.
    ASSERT_TRUE(waitFor([&] { return calls > 0 && player.videoOutput()->frame() != before; }));
    EXPECT_EQ(player.videoOutput()->frame().pixelColor(40, 30), QColor(255, 0, 0));
    EXPECT_EQ(player.videoOutput()->frame().size(), before.size());
    // A composition set on the player is also stored in its current item.
    ASSERT_TRUE(player.currentItem()->videoComposition().has_value());
}

// Pictures four seconds apart: a change held back until the next picture would show on another frame.
TEST_F(MediaPlayerTest, SwappingTheCompositionWhilePlayingDrawsTheShownPictureAgain) {
    Stamper first(1), second(1 << 20);
    MediaPlayer player(silent());
    load(player, slow_, first.composition());
    ASSERT_TRUE(waitFor([&] { return first.timeOf(player.videoOutput()->frame()) == MediaTime::zero(); }));
    player.setRate(1);
    // Time past zero proves that playback has started, so the swap does not fall into the paused
    // case.
    ASSERT_TRUE(waitFor([&] { return player.currentTime() > MediaTime::zero(); }));
    player.setVideoComposition(second.composition());
    // The second stamper recognises only its own serials, so this waits for the first picture
    // drawn with the new composition.
    ASSERT_TRUE(waitFor([&] { return second.timeOf(player.videoOutput()->frame()).has_value(); }));
    const MediaTime drawn = *second.timeOf(player.videoOutput()->frame());
    EXPECT_EQ(drawn, MediaTime::zero()) << "the new composition first drew the picture at " << drawn.seconds();
    // Before 4 s the next picture is not yet due, so the redraw did not wait for it. Together with
    // the rate check this shows that the swap neither jumped nor paused.
    EXPECT_LT(player.currentTime(), MediaTime(4, 1)) << player.currentTime().seconds();
    EXPECT_EQ(player.rate(), 1.0f);
}

// Redraws for a stream of composition changes interleave with the pictures playback presents; none may show
// a picture older than one already shown.
TEST_F(MediaPlayerTest, RedrawsWhilePlayingNeverShowAnEarlierPicture) {
    for (const float rate : {1.0f, -1.0f}) {
        Stamper stamper(1);
        MediaPlayer player(silent());
        load(player, pal_, stamper.composition());
        // Backwards starts at frame 45, leaving 1.8 s of pictures to run through.
        const MediaTime from = rate > 0 ? MediaTime::zero() : pal(45);
        player.seek(from);
        ASSERT_TRUE(waitFor([&] { return stamper.timeOf(player.videoOutput()->frame()) == from; }));
        std::vector<MediaTime> shown;
        QObject::connect(player.videoOutput(), &VideoOutput::frameChanged,
                         [&] { shown.push_back(stamper.timeOf(player.videoOutput()->frame()).value_or(MediaTime())); });
        QTimer changes;
        // Each change uses the same stamper, so the times of all redraws remain known.
        QObject::connect(&changes, &QTimer::timeout, [&] { player.setVideoComposition(stamper.composition()); });
        // Every 2 ms against a picture every 40 ms, so many changes fall within the span of one
        // picture.
        changes.start(2);
        QSignalSpy ended(&player, &MediaPlayer::reachedEnd);
        player.setRate(rate);
        ASSERT_TRUE(waitFor([&] { return ended.count() == 1; })) << "rate " << rate;
        changes.stop();
        size_t redraws = 0;
        for (size_t i = 1; i < shown.size(); ++i) {
            ASSERT_TRUE(shown[i].isValid()) << "rate " << rate << " picture " << i;
            // Two neighbours with equal times are one picture drawn again, which is allowed; only
            // a step against the direction of play fails.
            if (shown[i] == shown[i - 1]) ++redraws;
            EXPECT_TRUE(rate > 0 ? shown[i] >= shown[i - 1] : shown[i] <= shown[i - 1])
                << "rate " << rate << " picture " << i << " at " << shown[i].seconds() << " after "
                << shown[i - 1].seconds();
        }
        // Without a single redraw the order check would have tested nothing but plain playback.
        EXPECT_GT(redraws, 0u) << "rate " << rate;
    }
}

TEST_F(MediaPlayerTest, RotationAndViewSizeShapeThePicture) {
    // The stored picture is 320×240, red above blue; turns are clockwise.
    struct Case {
        std::optional<int> rotation;
        QSize view;
        QSize expected;
        // Tenths keep the points valid for any size: {8, 5} in a 240×320 picture is pixel (192,
        // 160). The points lie well away from the line where the colours meet.
        QPoint red, blue;  // in fractions of the picture, tenths
    };
    // An empty view puts no limit on the size. In a 160×160 view the picture is scaled to fit, so
    // 320×240 becomes 160×120, and turned by 90 it becomes 120×160. The turns -90 and 270 must
    // give the same result.
    const Case cases[] = {
        {std::nullopt, {}, {320, 240}, {5, 2}, {5, 8}},
        {90, {}, {240, 320}, {8, 5}, {2, 5}},
        {-90, {}, {240, 320}, {2, 5}, {8, 5}},
        {270, {}, {240, 320}, {2, 5}, {8, 5}},
        {180, {}, {320, 240}, {5, 8}, {5, 2}},
        {std::nullopt, {160, 160}, {160, 120}, {5, 2}, {5, 8}},
        {90, {160, 160}, {120, 160}, {8, 5}, {2, 5}},
        {std::nullopt, {1000, 1000}, {320, 240}, {5, 2}, {5, 8}},  // never larger than the source
    };
    for (const Case& c : cases) {
        MediaPlayer player(silent());
        player.videoOutput()->setViewSize(c.view);
        VideoComposition comp;
        // With a composition present, an unset rotation shows the picture as stored, even though
        // this file asks for a turn.
        comp.picture.rotationDegrees = c.rotation;
        load(player, halves_, comp);
        ASSERT_TRUE(waitFor([&] { return !player.videoOutput()->frame().isNull(); }));
        const QImage image = player.videoOutput()->frame();
        const auto at = [&](QPoint tenths) {
            return image.pixelColor(image.width() * tenths.x() / 10, image.height() * tenths.y() / 10);
        };
        const int turn = c.rotation.value_or(0);
        EXPECT_EQ(image.size(), c.expected) << "rotation " << turn << " view " << c.view.width();
        // A threshold instead of 255, since lossy coding shifts the colours a little.
        EXPECT_GT(at(c.red).red(), 200) << "rotation " << turn;
        EXPECT_GT(at(c.blue).blue(), 200) << "rotation " << turn;
    }
}

// An item without a composition is shown the way its file asks: this fixture's display matrix turns the
// stored picture a quarter turn counter-clockwise.
TEST_F(MediaPlayerTest, AnItemWithoutACompositionIsTurnedAsItsFileAsks) {
    MediaPlayer player(silent());
    load(player, halves_);
    ASSERT_TRUE(waitFor([&] { return !player.videoOutput()->frame().isNull(); }));
    const QImage image = player.videoOutput()->frame();
    // A quarter turn swaps the sides, and counter-clockwise brings the red top to the left, hence
    // the samples at one fifth and four fifths of the width.
    EXPECT_EQ(image.size(), QSize(240, 320));
    EXPECT_GT(image.pixelColor(image.width() / 5, image.height() / 2).red(), 200);
    EXPECT_GT(image.pixelColor(image.width() * 4 / 5, image.height() / 2).blue(), 200);
}

TEST_F(MediaPlayerTest, AViewSizeChangeWhilePausedDrawsThePictureAgain) {
    MediaPlayer player(silent());
    load(player, pal_);
    // The full-size picture has to be on screen first, so that the smaller one can only come from
    // a redraw.
    ASSERT_TRUE(waitFor([&] { return player.videoOutput()->frame().size() == QSize(160, 120); }));
    player.videoOutput()->setViewSize({80, 80});
    EXPECT_TRUE(waitFor([&] { return player.videoOutput()->frame().size() == QSize(80, 60); }));
}

TEST_F(MediaPlayerTest, AFileThatIsNotMediaFails) {
    MediaPlayer player(silent());
    QSignalSpy statuses(&player, &MediaPlayer::statusChanged);
    // Does not use load, which would fail the test unless the item became ready.
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(makeTextMov(*dir_)));
    ASSERT_TRUE(waitFor([&] { return player.status() == MediaPlayer::Status::failed; }));
    // Exactly loading and then failed; checked before at(0) is read.
    ASSERT_EQ(statuses.count(), 2);
    EXPECT_EQ(statuses.at(0).at(0).value<MediaPlayer::Status>(), MediaPlayer::Status::loading);
    // Clearing the item leaves the failed state at once, without waiting.
    player.replaceCurrentItem(nullptr);
    EXPECT_EQ(player.status(), MediaPlayer::Status::empty);
    EXPECT_EQ(player.currentItem(), nullptr);
}

TEST_F(MediaPlayerTest, DestroyingAPlayingPlayerStopsItsWork) {
    // One clip with pictures and one with sound only, so shutdown is tried for both kinds; for the
    // second, the kept image is null.
    for (const auto& clip : {pal_, tone_}) {
        auto player = std::make_unique<MediaPlayer>(silent());
        load(*player, clip);
        player->setRate(1);
        ASSERT_TRUE(waitFor([&] { return player->currentTime() > MediaTime(1, 10); }));
        const QImage kept = player->videoOutput()->frame();
        player.reset();  // joins its threads; the sanitizer build reports any that outlive it
        // A picture a view still holds keeps its pixels after the player is gone.
        if (!kept.isNull()) {
            // copy reads the pixels, so memory freed with the player would be noticed by the
            // sanitizer build; asking for the size alone would not touch them.
            EXPECT_EQ(kept.copy().size(), QSize(160, 120));
        }
    }
}

}  // namespace
