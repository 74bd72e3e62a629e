/*
 * Runs the loader's list and sidebar schedules on a manual clock, with a decode that finishes on
 * the spot, so each result lands on an exact millisecond without real waiting. The fixture records
 * every imageReady with its source and time; the tests write or withhold the primary and fallback
 * files between clock steps and check what was shown. The list waits for the primary and turns to
 * the fallback at 2 s, while the sidebar shows the fallback at once and then keeps looking for the
 * primary. The last test uses the real decoder instead.
 */
#include "review/SubclipThumbnailLoader.h"

#include "store/ManualClock.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace dorvik;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

QImage solid(QColor color, int w = 32, int h = 18) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void writeImage(const fs::path& file, QColor color) {
    // A new temporary directory lacks the thumbnail folders, and saving an image does not create
    // them. A failed ASSERT here marks the test as failed but returns from this helper only, so
    // the caller runs on.
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(solid(color).save(QString::fromStdString(file.string()), "JPEG"));
}

// Decodes at once on the calling thread, counting reads, so the whole schedule runs on the manual clock.
struct CountingDecode {
    // Shared, so that the reads made through the function handed to the loader show up in the
    // fixture's own copy. A path is noted before it is decoded, so files that fail to decode count
    // too.
    std::shared_ptr<std::vector<fs::path>> reads = std::make_shared<std::vector<fs::path>>();
    SubclipThumbnailLoader::Decode decode() const {
        auto seen = reads;
        return [seen](fs::path file) -> QCoro::Task<QImage> {
            seen->push_back(file);
            co_return QImage(QString::fromStdString(file.string()));
        };
    }
};

struct Shown {
    QImage image;
    SubclipThumbnailLoader::Source source;
    // The clock's own time, not the time since start(), so a second run on the same clock has to
    // compare differences.
    std::chrono::nanoseconds at;
};

struct LoaderFixture : ::testing::Test {
    test::TempDir dir;
    fs::path primary = dir / "subclip-thumbs" / "S1.jpg";
    fs::path fallback = dir / "thumbnails" / "C1.jpg";
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    CountingDecode decode;
    std::vector<Shown> shown;
    int finished = 0;

    // The signals are connected before the caller can call start(), because the sidebar schedule
    // shows its first image inside that call. The slots use the fixture, so the loader must not
    // outlive it.
    std::unique_ptr<SubclipThumbnailLoader> make(SubclipThumbnailLoader::Schedule schedule) {
        auto loader = std::make_unique<SubclipThumbnailLoader>(schedule, clock, decode.decode());
        QObject::connect(loader.get(), &SubclipThumbnailLoader::imageReady,
                         [this](const QImage& image, SubclipThumbnailLoader::Source source) {
                             shown.push_back({image, source, clock->elapsed()});
                         });
        QObject::connect(loader.get(), &SubclipThumbnailLoader::finished, [this] { ++finished; });
        return loader;
    }
};

}  // namespace

TEST_F(LoaderFixture, ListPicksUpABaseFileWrittenWhileItWaits) {
    auto loader = make(SubclipThumbnailLoader::listSchedule());
    loader->start(primary, fallback);
    clock->advanceTo(1200ms);
    EXPECT_TRUE(shown.empty());
    writeImage(primary, Qt::red);
    clock->advanceTo(1499ms);
    EXPECT_TRUE(shown.empty());
    clock->advanceTo(1500ms);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, SubclipThumbnailLoader::Source::primary);
    EXPECT_EQ(shown[0].at, 1500ms);
    EXPECT_FALSE(loader->isRunning());
    EXPECT_EQ(clock->pendingWaits(), 0u);
}

TEST_F(LoaderFixture, ListFallsBackToTheParentAtTwoSeconds) {
    writeImage(fallback, Qt::blue);
    auto loader = make(SubclipThumbnailLoader::listSchedule());
    loader->start(primary, fallback);
    clock->advanceTo(1999ms);
    EXPECT_TRUE(shown.empty());
    clock->advanceTo(2000ms);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, SubclipThumbnailLoader::Source::fallback);
    EXPECT_FALSE(shown[0].image.isNull());
    EXPECT_EQ(*decode.reads, std::vector<fs::path>{fallback}) << "the missing primary is never decoded";
    EXPECT_EQ(finished, 1);
}

TEST_F(LoaderFixture, ListClearsTheImageWhenThereIsNoUsableFallback) {
    const struct {
        const char* name;
        bool noUrls;
    } cases[] = {{"fallback that does not decode", false}, {"no project: no urls", true}};
    // No file is written in this test, so the first case has paths that lead nowhere and the
    // second has no paths. Both must end in one null image, not in silence, as that is what clears
    // the view.
    for (const auto& c : cases) {
        shown.clear();
        auto loader = make(SubclipThumbnailLoader::listSchedule());
        if (c.noUrls)
            loader->start(std::nullopt, std::nullopt);
        else
            loader->start(primary, fallback);
        // The clock is shared by the cases and the second one starts at 2 s, hence a step relative
        // to now.
        clock->advanceBy(2s);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_TRUE(shown[0].image.isNull()) << c.name;
    }
}

TEST_F(LoaderFixture, SidebarShowsTheParentFirstThenLooksEightTimes) {
    writeImage(fallback, Qt::blue);
    auto loader = make(SubclipThumbnailLoader::sidebarSchedule());
    loader->start(primary, fallback);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, SubclipThumbnailLoader::Source::fallback);
    EXPECT_EQ(shown[0].at, 0ms);
    clock->advanceTo(2399ms);
    EXPECT_TRUE(loader->isRunning());
    // Eight looks at 0.3 s each make 2.4 s; one millisecond earlier the last look is still to
    // come.
    clock->advanceTo(2400ms);
    EXPECT_FALSE(loader->isRunning()) << "eight looks 0.3 s apart, then done";
    EXPECT_EQ(shown.size(), 1u) << "the parent's image stays";

    // Written within the looks, the subclip's own file replaces the parent's.
    shown.clear();
    loader->start(primary, fallback);
    clock->advanceBy(1000ms);
    writeImage(primary, Qt::red);
    // The file is written 1.0 s into this run, between the looks at 0.9 and 1.2 s, so the one at
    // 1.2 s finds it.
    clock->advanceBy(200ms);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].source, SubclipThumbnailLoader::Source::primary);
    EXPECT_EQ(shown[1].at - shown[0].at, 1200ms);

    // A view that already shows an image skips the parent's.
    shown.clear();
    decode.reads->clear();
    loader->start(primary, fallback, /*showingImage=*/true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, SubclipThumbnailLoader::Source::primary);
    EXPECT_EQ(*decode.reads, std::vector<fs::path>{primary});
}

TEST_F(LoaderFixture, ANewRunOrCancelDropsTheOldOne) {
    auto loader = make(SubclipThumbnailLoader::listSchedule());
    loader->start(primary, fallback);
    clock->advanceTo(1000ms);
    const fs::path rotated = dir / "subclip-thumbs" / "S1.rotated.jpg";
    loader->start(rotated, fallback);
    // This is the first run's file. Had that run survived, it would have shown it by 1500 ms, as
    // in the first test; the second run reaches its own fallback only at 3000 ms, so nothing may
    // appear by 1900.
    writeImage(primary, Qt::red);
    clock->advanceTo(1900ms);
    EXPECT_TRUE(shown.empty()) << "the new run looks for its own file only";
    loader->cancel();
    // Long past the end of both runs: one still alive would have shown at least a null image by
    // now.
    clock->advanceBy(10s);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock->pendingWaits(), 0u);
}

TEST(SubclipThumbnailLoader, DecodesRealFilesOffTheGuiThread) {
    test::TempDir dir;
    const fs::path file = dir / "a.jpg";
    writeImage(file, Qt::green);
    EXPECT_EQ(test::await(SubclipThumbnailLoader::decodeFile(file)).size(), QSize(32, 18));
    EXPECT_TRUE(test::await(SubclipThumbnailLoader::decodeFile(dir / "missing.jpg")).isNull());
    test::writeFile(dir / "torn.jpg", "not an image");
    EXPECT_TRUE(test::await(SubclipThumbnailLoader::decodeFile(dir / "torn.jpg")).isNull());
}
