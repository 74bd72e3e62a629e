#include "review/ThumbnailCache.h"

#include "platform/base/DriveCalls.h"

#include "platform/Background.h"
#include "store/ManualClock.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>

namespace dorvik {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// Lets every read on the pool finish and the coroutines waiting for them resume.
void settle() {
    for (int i = 0; i < 3; ++i) {
        background::waitForPool();
        QCoreApplication::processEvents();
    }
}

// A reader over names: a file "is there" when its name is in `present`; every read is recorded.
struct FakeFiles {
    std::mutex mutex;
    std::set<std::string> present;
    std::vector<std::string> reads;
    std::atomic<int> nowMs{0};
    std::vector<int> readTimes;

    ThumbnailCache::Reader reader(QSize size = {10, 10}) {
        return [this, size](const fs::path& file) {
            std::lock_guard lock(mutex);
            reads.push_back(file.string());
            readTimes.push_back(nowMs.load());
            if (!present.count(file.string())) return QImage();
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
    }
    void add(const std::string& name) {
        std::lock_guard lock(mutex);
        present.insert(name);
    }
    std::size_t readsOf(const std::string& name) {
        std::lock_guard lock(mutex);
        return std::count(reads.begin(), reads.end(), name);
    }
};

// 10 × 10 ARGB images are 400 bytes each: a 1,000-byte cache holds two.
TEST(ThumbnailCache, HoldsImagesWithinItsByteLimitDroppingTheLeastRecentlyUsed) {
    FakeFiles files;
    for (const char* name : {"a", "b", "c"}) files.add(name);
    ThumbnailCache cache(1000, files.reader());
    EXPECT_FALSE(test::await(cache.load("a")).isNull());
    test::await(cache.load("b"));
    EXPECT_EQ(cache.bytesHeld(), 800u);
    EXPECT_FALSE(cache.cached("a").isNull());  // "a" is now the most recent
    test::await(cache.load("c"));
    EXPECT_EQ(cache.imageCount(), 2u);
    EXPECT_EQ(cache.bytesHeld(), 800u);
    EXPECT_FALSE(cache.cached("a").isNull());
    EXPECT_TRUE(cache.cached("b").isNull());
    EXPECT_FALSE(cache.cached("c").isNull());

    // An image bigger than the whole cache is handed back but not held.
    ThumbnailCache small(300, files.reader());
    EXPECT_FALSE(test::await(small.load("a")).isNull());
    EXPECT_EQ(small.imageCount(), 0u);
}

TEST(ThumbnailCache, ReadsImageFilesAndGivesNullForMissingOrBrokenOnes) {
    TempDir dir;
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(QImageWriter(QString::fromStdString((dir / "thumb.jpg").string()), "jpeg").write(picture));
    writeFile(dir / "broken.jpg", "not a picture");

    EXPECT_EQ(ThumbnailCache::readImageFile(dir / "thumb.jpg").size(), QSize(64, 36));
    EXPECT_TRUE(ThumbnailCache::readImageFile(dir / "broken.jpg").isNull());
    EXPECT_TRUE(ThumbnailCache::readImageFile(dir / "missing.jpg").isNull());
    EXPECT_TRUE(ThumbnailCache::readImageFile(dir.path()).isNull());

    // A file removed since it was read is no longer shown from the cache once it is read again.
    ThumbnailCache cache;
    EXPECT_FALSE(test::await(cache.load(dir / "thumb.jpg")).isNull());
    fs::remove(dir / "thumb.jpg");
    EXPECT_TRUE(test::await(cache.load(dir / "thumb.jpg")).isNull());
    EXPECT_TRUE(cache.cached(dir / "thumb.jpg").isNull());
}

// A thumbnail written again at its path (a clip turned from 90 to 180 degrees, a subclip with a new in point) is
// another file: once a recheck has looked, what the cache holds for the path stands for the file it was read
// from, so a painter asking for it gets nothing, requests it again and is shown the new picture. The file
// untouched, or read again unchanged, keeps its picture without another read. Painting itself asks no drive.
TEST(ThumbnailCache, AFileWrittenAgainAtItsPathIsReadAgain) {
    TempDir dir;
    const fs::path file = dir / "clip.rotated.jpg";
    const auto write = [&](Qt::GlobalColor colour, QSize size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        // As the thumbnail writers do: a new file renamed over the old one.
        const fs::path fresh = dir / ".fresh.jpg";
        ASSERT_TRUE(QImageWriter(QString::fromStdString(fresh.string()), "jpeg").write(picture));
        fs::rename(fresh, file);
    };
    write(Qt::red, {36, 64});
    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    for (const QSize fit : {QSize(), QSize(18, 32)}) {
        cache.request(file, fit);
        settle();
    }
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(cache.cached(file).size(), QSize(36, 64));
    EXPECT_EQ(cache.cached(file, {18, 32}).size(), QSize(18, 32));

    write(Qt::blue, {64, 36});
    {
        DriveCalls::ThreadCount painting;
        EXPECT_FALSE(cache.cached(file).isNull()) << "not looked at yet: what is held";
        EXPECT_TRUE(cache.knownFile(file).has_value());
        EXPECT_EQ(painting.calls(), 0) << "a painter's questions are answered from memory";
    }
    cache.recheck();
    settle();
    EXPECT_EQ(ready.count(), 3) << "the painters hear of the new file";
    EXPECT_TRUE(cache.cached(file).isNull()) << "the picture of the file that was there";
    EXPECT_TRUE(cache.cached(file, {18, 32}).isNull()) << "its scaled copy too";
    cache.request(file);
    settle();
    ASSERT_EQ(ready.count(), 4);
    const QImage now = cache.cached(file);
    ASSERT_EQ(now.size(), QSize(64, 36));
    EXPECT_GT(qBlue(now.pixel(32, 18)), 200);
    EXPECT_FALSE(cache.cached(file).isNull()) << "unchanged since: held";

    // A picture that was read by load() stands for its file the same way; a file gone leaves nothing.
    write(Qt::green, {64, 36});
    EXPECT_GT(qGreen(test::await(cache.load(file)).pixel(32, 18)), 200);
    EXPECT_GT(qGreen(cache.cached(file).pixel(32, 18)), 200);
    fs::remove(file);
    cache.recheck();
    settle();
    EXPECT_TRUE(cache.cached(file).isNull());
    EXPECT_FALSE(cache.knownFile(file).has_value());

    // A file not known yet counts as not there until the pool has looked; then the painters hear of it.
    const fs::path later = dir / "later.jpg";
    ASSERT_TRUE(QImageWriter(QString::fromStdString(later.string()), "jpeg").write(QImage(8, 8, QImage::Format_RGB32)));
    const int before = int(ready.count());
    EXPECT_FALSE(cache.knownFile(later).has_value());
    settle();
    EXPECT_EQ(ready.count(), before + 1);
    EXPECT_EQ(cache.knownFile(later), FileIdentity::ofPath(later));
}

TEST(ThumbnailCache, RequestsReadEachFileOnceAndAnnounceWhatArrives) {
    FakeFiles files;
    files.add("there");
    ThumbnailCache cache(1 << 20, files.reader());
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    cache.request("there");
    cache.request("there");  // under way: not read twice
    cache.request("gone");
    settle();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), QStringLiteral("there"));
    EXPECT_FALSE(cache.cached("there").isNull());

    // Held or known to be missing: a painter asking on every frame causes no further reads.
    cache.request("there");
    cache.request("gone");
    settle();
    EXPECT_EQ(files.readsOf("there"), 1u);
    EXPECT_EQ(files.readsOf("gone"), 1u);

    // Once forgotten, a file is read again (a thumbnail written since).
    files.add("gone");
    cache.forget("gone");
    cache.request("gone");
    settle();
    EXPECT_EQ(files.readsOf("gone"), 2u);
    EXPECT_EQ(ready.count(), 2);

    cache.request("later");
    settle();
    files.add("later");
    cache.forgetMissing();
    cache.request("later");
    settle();
    EXPECT_EQ(files.readsOf("later"), 2u);
    EXPECT_FALSE(cache.cached("later").isNull());
}

// A row that draws a small picture asks for a small copy: what the cache holds is the copy, apart from the
// whole image, and a rewritten file drops both.
TEST(ThumbnailCache, HoldsTheScaledCopyARowAsksForApartFromTheWholeImage) {
    FakeFiles files;
    files.add("wide");
    ThumbnailCache cache(4 << 20, files.reader({480, 270}));
    struct Case {
        QSize fit, held;
    };
    const Case cases[] = {
        {{64, 36}, {64, 36}},       // the same shape
        {{64, 64}, {64, 36}},       // a square box: the shape is kept
        {{1000, 600}, {480, 270}},  // never enlarged
    };
    for (const Case& c : cases) {
        cache.request("wide", c.fit);
        settle();
        EXPECT_EQ(cache.cached("wide", c.fit).size(), c.held) << c.fit.width() << "x" << c.fit.height();
    }
    EXPECT_TRUE(cache.cached("wide").isNull()) << "the whole image is not read for a copy";
    EXPECT_EQ(files.readsOf("wide"), 3u);
    EXPECT_EQ(cache.bytesHeld(), std::size_t(64 * 36 * 4 * 2 + 480 * 270 * 4));

    cache.request("wide");
    settle();
    EXPECT_EQ(cache.cached("wide").size(), QSize(480, 270));
    EXPECT_EQ(cache.cached("wide", {64, 36}).size(), QSize(64, 36)) << "the copy is still held beside it";

    cache.forget("wide");
    EXPECT_EQ(cache.imageCount(), 0u) << "a rewritten file's copies go with it";
    cache.request("wide", {64, 36});
    settle();
    EXPECT_EQ(files.readsOf("wide"), 5u);

    // A missing file is missing at every size: a painter asking for another copy reads nothing more.
    cache.request("gone");
    settle();
    cache.request("gone", {64, 36});
    settle();
    EXPECT_EQ(files.readsOf("gone"), 1u);
}

TEST(ThumbnailCache, DroppedRequestsAreNotReadAndMayBeAskedForAgain) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    FakeFiles files;
    files.add("first");
    files.add("scrolled-away");
    std::latch started(1), release(1);
    ThumbnailCache::Reader plain = files.reader();
    ThumbnailCache::Reader blocking = [&](const fs::path& file) {
        if (file == "first") {
            started.count_down();
            release.wait();
        }
        return plain(file);
    };
    ThumbnailCache cache(1 << 20, blocking);
    cache.request("first");  // occupies the one pool thread
    started.wait();
    cache.request("scrolled-away");
    cache.dropPending();
    release.count_down();
    settle();
    EXPECT_EQ(files.readsOf("first"), 1u);
    EXPECT_EQ(files.readsOf("scrolled-away"), 0u);
    EXPECT_FALSE(cache.cached("first").isNull());

    cache.request("scrolled-away");
    settle();
    EXPECT_EQ(files.readsOf("scrolled-away"), 1u);
    EXPECT_FALSE(cache.cached("scrolled-away").isNull());
    pool->setMaxThreadCount(threads);
}

// A list of thousands of rows asks for every thumbnail it shows while the GUI thread is busy: only a few
// reads run, so only a few decoded images wait for it; the rest follow as reads end.
TEST(ThumbnailCache, RequestedReadsRunAFewAtATime) {
    FakeFiles files;
    std::atomic<int> reads{0};
    ThumbnailCache::Reader plain = files.reader();
    ThumbnailCache::Reader counting = [&](const fs::path& file) {
        ++reads;
        return plain(file);
    };
    ThumbnailCache cache(1 << 20, counting);
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    constexpr int kRequests = 40;
    for (int i = 0; i < kRequests; ++i) {
        files.add("thumb-" + std::to_string(i));
        cache.request("thumb-" + std::to_string(i));
    }
    background::waitForPool();  // the GUI thread has not turned
    EXPECT_EQ(reads.load(), ThumbnailCache::kReadsInFlight);
    for (int i = 0; i < 2 * kRequests && ready.count() < kRequests; ++i) settle();
    EXPECT_EQ(ready.count(), kRequests);
    EXPECT_EQ(reads.load(), kRequests);

    // Requests still in line when the rows scroll away are dropped with the rest.
    for (int i = 0; i < kRequests; ++i) cache.request("later-" + std::to_string(i));
    cache.dropPending();
    settle();
    const int afterDrop = reads.load();
    EXPECT_LE(afterDrop, kRequests + ThumbnailCache::kReadsInFlight) << "at most those already started";
    cache.request("later-" + std::to_string(kRequests - 1));
    settle();
    EXPECT_EQ(reads.load(), afterDrop + 1) << "asked for again, read";
}

TEST(ThumbnailCache, AReadFinishingAfterTheCacheIsGoneIsDropped) {
    FakeFiles files;
    files.add("a");
    auto cache = std::make_unique<ThumbnailCache>(1 << 20, files.reader());
    cache->request("a");
    cache.reset();
    settle();
    SUCCEED();  // the sanitizer build reports any use of the freed cache
}

// The retry schedule on a manual clock: tries at 0, 0.3, 0.6 … s until one decodes or eight have failed.
class ThumbnailRetryTimes : public ::testing::Test {
protected:
    struct Run {
        std::vector<int> readTimes;
        std::optional<QImage> result;
        int endedAt = -1;
    };

    Run run(std::optional<int> writtenAtMs, StopFlagPtr stop = {}, std::optional<int> stopAtMs = {}) {
        FakeFiles files;
        auto clock = std::make_shared<test::ManualClock>();
        ThumbnailCache cache(1 << 20, files.reader(), clock);
        Run out;
        auto watch = [](QCoro::Task<QImage> task, Run& into) -> QCoro::Task<> { into.result = co_await task; };
        QCoro::Task<> running = watch(cache.load("sub.jpg", ThumbnailRetry::awaitingWrite(), stop), out);
        for (int t = 0; t <= 4000 && !out.result; t += 100) {
            files.nowMs = t;
            if (writtenAtMs && t >= *writtenAtMs) files.add("sub.jpg");
            if (stopAtMs && t >= *stopAtMs) stop->requestStop();
            clock->advanceTo(std::chrono::milliseconds(t));
            settle();
            if (out.result) out.endedAt = t;
        }
        out.readTimes = files.readTimes;
        EXPECT_EQ(clock->pendingWaits(), 0u);
        return out;
    }
};

TEST_F(ThumbnailRetryTimes, FollowsTheSchedule) {
    EXPECT_EQ(ThumbnailRetry::once().schedule(), (std::vector<std::chrono::milliseconds>{0ms, 0ms}));
    EXPECT_EQ(ThumbnailRetry::awaitingWrite().schedule(),
              (std::vector<std::chrono::milliseconds>{0ms, 300ms, 600ms, 900ms, 1200ms, 1500ms, 1800ms, 2100ms,
                                                      2400ms}));
}

TEST_F(ThumbnailRetryTimes, AFileWrittenLateIsPickedUpAtTheNextTry) {
    const Run r = run(1000);
    EXPECT_EQ(r.readTimes, (std::vector<int>{0, 300, 600, 900, 1200}));
    ASSERT_TRUE(r.result);
    EXPECT_FALSE(r.result->isNull());
    EXPECT_EQ(r.endedAt, 1200);
}

TEST_F(ThumbnailRetryTimes, AFileNeverWrittenEndsAfterEightTries) {
    const Run r = run(std::nullopt);
    EXPECT_EQ(r.readTimes, (std::vector<int>{0, 300, 600, 900, 1200, 1500, 1800, 2100}));
    ASSERT_TRUE(r.result);
    EXPECT_TRUE(r.result->isNull());
    EXPECT_EQ(r.endedAt, 2400);
}

TEST_F(ThumbnailRetryTimes, AStopEndsTheTriesBeforeTheNextRead) {
    const Run r = run(std::nullopt, StopFlag::make(), 700);
    EXPECT_EQ(r.readTimes, (std::vector<int>{0, 300, 600}));
    ASSERT_TRUE(r.result);
    EXPECT_TRUE(r.result->isNull());
    EXPECT_EQ(r.endedAt, 900);
}

}  // namespace
}  // namespace dorvik
