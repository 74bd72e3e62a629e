#include "review/FilmstripFrameLoader.h"

#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <set>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// A picture of one colour whose red channel names it, so a test can tell which file a cell shows.
QImage picture(int tag) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(tag, 0, 0));
    return image;
}
int tagOf(const QImage& image) { return image.isNull() ? -1 : qRed(image.pixel(0, 0)); }

// Pictures keyed by file name ("10.jpg" is the picture tagged 10); "missing…" reads as nothing. Reads of
// files named in `gated` wait until the gate opens.
struct ScriptedReader {
    std::atomic<int> reads = 0;
    std::atomic<int> returned = 0;
    std::atomic<bool> offGuiThread = true;
    std::set<std::string> gated;
    std::binary_semaphore gate{0};
    QThread* gui = QThread::currentThread();

    FilmstripFrameLoader::Reader reader() {
        return [this](const fs::path& file) {
            ++reads;
            if (QThread::currentThread() == gui) offGuiThread = false;
            if (gated.count(file.string())) gate.acquire();
            const std::string stem = file.stem().string();
            QImage image = stem.rfind("missing", 0) == 0 ? QImage() : picture(std::stoi(stem));
            ++returned;
            return image;
        };
    }
};

std::vector<int> tags(const FilmstripFrameLoader& loader) {
    std::vector<int> out;
    for (int i = 0; i < loader.count(); ++i) out.push_back(tagOf(loader.image(i)));
    return out;
}

bool settle(const FilmstripFrameLoader& loader) {
    return QTest::qWaitFor([&] { return loader.pendingReads() == 0; }, 5000);
}

}  // namespace

TEST(FilmstripFrameLoader, ReadsFramesOffTheGuiThreadAndLeavesUnreadableOnesBlack) {
    ScriptedReader script;
    FilmstripFrameLoader loader(script.reader());
    QSignalSpy changed(&loader, &FilmstripFrameLoader::imageChanged);
    loader.setFrames({"10.jpg", "missing.jpg", "30.jpg"});
    EXPECT_EQ(tags(loader), (std::vector<int>{-1, -1, -1}));  // black until read
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(tags(loader), (std::vector<int>{10, -1, 30}));
    EXPECT_TRUE(script.offGuiThread);
    EXPECT_EQ(changed.count(), 3);
}

TEST(FilmstripFrameLoader, ReadsTheDefaultFramesFromDisk) {
    test::TempDir dir;
    ASSERT_TRUE(picture(200).save(QString::fromStdString((dir / "frame-00.jpg").string()), "JPEG", 95));
    test::writeFile(dir / "frame-01.jpg", "not a picture");
    FilmstripFrameLoader loader;
    loader.setFrames({dir / "frame-00.jpg", dir / "frame-01.jpg", dir / "frame-02.jpg"});
    ASSERT_TRUE(settle(loader));
    EXPECT_NEAR(tagOf(loader.image(0)), 200, 8);
    EXPECT_TRUE(loader.image(1).isNull());
    EXPECT_TRUE(loader.image(2).isNull());
}

TEST(FilmstripFrameLoader, OnlyChangedPositionsAreReadAgainAndKeepTheirPictureMeanwhile) {
    ScriptedReader script;
    FilmstripFrameLoader loader(script.reader());
    loader.setFrames({"10.jpg", "20.jpg", "30.jpg"});
    ASSERT_TRUE(settle(loader));
    ASSERT_EQ(script.reads, 3);

    // The colour copy of the middle frame replaces it: the old picture stays until the copy is read.
    script.gated = {"21.jpg"};
    loader.setFrames({"10.jpg", "21.jpg", "30.jpg"});
    EXPECT_EQ(tags(loader), (std::vector<int>{10, 20, 30}));
    QCoreApplication::processEvents();
    EXPECT_EQ(tags(loader), (std::vector<int>{10, 20, 30}));
    script.gate.release();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(tags(loader), (std::vector<int>{10, 21, 30}));
    EXPECT_EQ(script.reads, 4);
    EXPECT_EQ(loader.frame(1), fs::path("21.jpg"));
}

TEST(FilmstripFrameLoader, OvertakenReadsAreDropped) {
    ScriptedReader script;
    FilmstripFrameLoader loader(script.reader());
    QSignalSpy changed(&loader, &FilmstripFrameLoader::imageChanged);

    // A slow read overtaken by a newer file for its position.
    script.gated = {"10.jpg"};
    loader.setFrames({"10.jpg"});
    loader.setFrames({"20.jpg"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tagOf(loader.image(0)) == 20; }, 5000));
    script.gate.release();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(tags(loader), std::vector<int>{20});
    EXPECT_EQ(changed.count(), 1);

    // A slow read whose position went away, then came back with another file.
    script.gated = {"40.jpg"};
    loader.setFrames({"40.jpg"});
    loader.setFrames({});
    loader.setFrames({"50.jpg"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tagOf(loader.image(0)) == 50; }, 5000));
    script.gate.release();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(tags(loader), std::vector<int>{50});
}

TEST(FilmstripFrameLoader, AReadFinishingAfterTheLoaderIsGoneIsHarmless) {
    ScriptedReader script;
    script.gated = {"10.jpg"};
    {
        FilmstripFrameLoader loader(script.reader());
        loader.setFrames({"10.jpg"});
    }
    script.gate.release();
    // The read comes back to a loader that no longer exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.returned == 1; }, 5000));
    QTest::qWait(50);
}
