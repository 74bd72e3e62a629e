// Interlaced footage: whatever draws, scales, grades or re-encodes a picture gets it whole, one moment per
// picture, and a re-encoded file says it is progressive; a passthrough keeps the fields as they were.
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaExportSession.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoOutput.h"
#include "support/CardFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 20000;

class InterlacedPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        clip_ = makeInterlacedClip(*dir_, "interlaced.mp4", false);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static inline TempDir* dir_ = nullptr;
    static inline fs::path clip_;
};

// The fixture itself weaves two moments into each picture: decoded as it is stored, the rows disagree.
TEST_F(InterlacedPicturesTest, TheStoredPicturesAreWovenFromTwoMoments) {
    const std::vector<QImage> stored = decodedPictures(clip_, 320, 240);
    ASSERT_GT(stored.size(), 20u);
    EXPECT_FALSE(wholePictureNumber(stored[5]));
    EXPECT_EQ(probeValue(clip_, "stream=field_order", "v"), "tt");
}

// Thumbnails and filmstrips take their pictures from the grabber.
TEST_F(InterlacedPicturesTest, GrabbedPicturesAreWhole) {
    FrameGrabber grabber(clip_);
    for (const int picture : {0, 5, 13, 24}) {
        const QImage image = grabber.imageAt(MediaTime(picture, 25));
        EXPECT_EQ(wholePictureNumber(image), picture) << picture;
    }
    grabber.setMaximumSize(160, 120);  // a scaled-down thumbnail halves the rows, combs and all
    EXPECT_EQ(wholePictureNumber(grabber.imageAt(MediaTime(9, 25)), 2), 9);
}

TEST_F(InterlacedPicturesTest, ThePlayerShowsWholePictures) {
    MediaPlayer::Options options;
    options.audioOutput = false;
    MediaPlayer player(options);
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(clip_));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.status() == MediaPlayer::Status::ready; }, kTimeoutMs));
    for (const int picture : {7, 16, 3}) {
        player.seek(MediaTime(picture, 25));
        const bool shown = QTest::qWaitFor(
            [&] { return wholePictureNumber(player.videoOutput()->frame()) == picture; }, kTimeoutMs);
        EXPECT_TRUE(shown) << picture << ": rows at " << barColumns(player.videoOutput()->frame())[0] << " and "
                           << barColumns(player.videoOutput()->frame())[1];
    }
}

// A graded export and an HD copy (scaled up, which would enlarge the combs) come out whole and progressive.
TEST_F(InterlacedPicturesTest, ReencodedExportsAreWholeAndProgressive) {
    for (const ExportPreset preset : {ExportPreset::highestQuality, ExportPreset::hd1920x1080}) {
        SCOPED_TRACE(std::string(exportPresetName(preset)));
        const fs::path out = *dir_ / ("reencoded-" + std::string(exportPresetName(preset)) + ".mp4");
        MediaExportSession session(clip_, preset);
        session.setOutputPath(out);
        session.setTimeRange(MediaTimeRange{MediaTime(10, 25), MediaTime(12, 25)});
        // A grade that keeps the picture: the pictures go through the grade's RGBA stage.
        session.setPictureRecipe(PictureRecipe::graded([](VideoFrame&) {}));
        session.run();

        EXPECT_EQ(probeValue(out, "stream=field_order", "v"), "progressive");
        EXPECT_EQ(probeValue(out, "frame=interlaced_frame", "v"), "0");
        const std::vector<QImage> pictures = decodedPictures(out, 320, 240);
        ASSERT_EQ(pictures.size(), 12u);
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(wholePictureNumber(pictures[i]), static_cast<int>(10 + i)) << "picture " << i;
    }
}

TEST_F(InterlacedPicturesTest, APassthroughKeepsTheFieldsAsTheyAre) {
    const fs::path out = *dir_ / "passthrough.mp4";
    MediaExportSession session(clip_, ExportPreset::passthrough);
    session.setOutputPath(out);
    session.setTimeRange(MediaTimeRange{MediaTime(12, 25), MediaTime(6, 25)});
    session.run();
    EXPECT_EQ(probeValue(out, "stream=field_order", "v"), "tt");
    EXPECT_EQ(probeValue(out, "frame=interlaced_frame", "v"), "1");
    const std::vector<QImage> pictures = decodedPictures(out, 320, 240);
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_FALSE(wholePictureNumber(pictures[0])) << "still woven";
}

}  // namespace
