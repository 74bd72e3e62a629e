#include "workspace/SubclipThumbnails.h"

#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// A clip whose grey level rises with time (luma 16 + 14·t), so a picture tells the time it was taken at.
class SubclipThumbnailsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ramp_ = *dir_ / "ramp.mp4";
        generateMedia(ramp_, {"-f", "lavfi", "-i", "color=black:size=320x240:rate=30:duration=14,format=yuv420p,"
                                                   "geq=lum='16+14*T':cb=128:cr=128",
                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30"});
    }
    static void TearDownTestSuite() { delete dir_; }

    static Subclip subclip(std::string id) {
        Subclip s;
        s.id = std::move(id);
        return s;
    }
    // The time a picture of the ramp was taken at, from its mean grey (full-range RGB of limited-range luma).
    static double timeShown(const QImage& image) {
        double sum = 0;
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) sum += grey.pixelColor(x, y).red();
        const double mean = sum / (grey.width() * grey.height());
        return (mean * 219.0 / 255.0) / 14.0;
    }

    TempDir cache;
    static inline TempDir* dir_ = nullptr;
    static inline fs::path ramp_;
};

TEST_F(SubclipThumbnailsTest, WritesTheFrameAtTheInPointWithinTheSizeCap) {
    const auto file = await(SubclipThumbnails::generateSubclipThumbnail(subclip("S-1"), ramp_, cache.path(), 12.5));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, cache.path() / "subclip-thumbs" / "S-1.jpg");
    const QImage image(QString::fromStdString(file->string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 320);
    EXPECT_LE(image.height(), 180);
    EXPECT_EQ(image.size(), QSize(240, 180));  // aspect kept
    EXPECT_NEAR(timeShown(image), 12.5, 0.35);
}

TEST_F(SubclipThumbnailsTest, AnInPointBelowZeroTakesTheFirstFrame) {
    const auto file = SubclipThumbnails::writeThumbnail(subclip("S-2"), ramp_, cache.path(), -3);
    ASSERT_TRUE(file);
    EXPECT_NEAR(timeShown(QImage(QString::fromStdString(file->string()))), 0, 0.35);
}

TEST_F(SubclipThumbnailsTest, AnExistingThumbnailIsReturnedAndNotRewritten) {
    const fs::path existing = cache.path() / "subclip-thumbs" / "S-3.jpg";
    writeFile(existing, "kept as it is");
    EXPECT_EQ(SubclipThumbnails::writeThumbnail(subclip("S-3"), ramp_, cache.path(), 1), existing);
    EXPECT_EQ(readFile(existing), "kept as it is");
}

// A subclip whose in point moved has its thumbnail written again: the existing file is replaced by the frame at
// the new in point. A source that gives no picture leaves the old file as it was.
TEST_F(SubclipThumbnailsTest, ReplacingWritesTheFrameAtTheNewInPointOverTheOldFile) {
    const fs::path existing = cache.path() / "subclip-thumbs" / "S-5.jpg";
    ASSERT_TRUE(SubclipThumbnails::writeThumbnail(subclip("S-5"), ramp_, cache.path(), 2));
    EXPECT_EQ(SubclipThumbnails::writeThumbnail(subclip("S-5"), ramp_, cache.path(), 9,
                                                SubclipThumbnails::Existing::replace),
              existing);
    EXPECT_NEAR(timeShown(QImage(QString::fromStdString(existing.string()))), 9, 0.35);
    EXPECT_FALSE(SubclipThumbnails::writeThumbnail(subclip("S-5"), *dir_ / "missing.mp4", cache.path(), 4,
                                                   SubclipThumbnails::Existing::replace));
    EXPECT_NEAR(timeShown(QImage(QString::fromStdString(existing.string()))), 9, 0.35);
}

TEST_F(SubclipThumbnailsTest, RefusedCasesWriteNothing) {
    const struct {
        const char* name;
        std::string id;
        fs::path source;
    } cases[] = {
        {"id of 129 bytes", std::string(129, 'a'), ramp_},
        {"id of 127 bytes and a two-byte letter", std::string(127, 'a') + "\xC3\xA9", ramp_},
        {"id with a slash", "a/b", ramp_},
        {"id ..", "..", ramp_},
        {"empty id", "", ramp_},
        {"unreadable source", "S-4", *dir_ / "missing.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        EXPECT_FALSE(SubclipThumbnails::writeThumbnail(subclip(c.id), c.source, folder.path(), 1));
        std::error_code ec;
        const fs::path thumbs = folder.path() / "subclip-thumbs";
        EXPECT_TRUE(!fs::exists(thumbs, ec) || fs::is_empty(thumbs, ec));
    }
    // An id of exactly 128 bytes still names a file.
    EXPECT_TRUE(SubclipThumbnails::writeThumbnail(subclip(std::string(128, 'b')), ramp_, cache.path(), 1));
}

}  // namespace
