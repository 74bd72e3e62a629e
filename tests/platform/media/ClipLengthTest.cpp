// A clip lasts as long as its picture (or, without one, its sound): tracks that run on past it, a camera's
// timecode track or sound recorded before and after the picture, do not lengthen it.
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaPlayer.h"
#include "support/CardFixtures.h"
#include "support/MediaFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// 6 s of picture with a timecode track that runs to 8 s, as a camera's may.
fs::path makeLongTimecodeClip(const TempDir& dir) {
    const fs::path longer = dir / "eight.mov";
    generateMedia(longer, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=8", "-c:v", "libx264", "-preset",
                           "ultrafast", "-timecode", "10:00:00:00"});
    const fs::path out = dir / "C0001.MOV";
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6", "-i",
                        QString::fromStdString(longer.string()), "-map", "0:v", "-map", "1:d", "-c:v", "libx264", "-preset",
                        "ultrafast", "-c:d", "copy"});
    return out;
}

// 2 s of picture with sound that runs a second longer.
fs::path makeLongSoundClip(const TempDir& dir) {
    const fs::path out = dir / "long-sound.mp4";
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "ultrafast",
                        "-c:a", "aac"});
    return out;
}

}  // namespace

TEST(ClipLengthTest, AClipLastsAsLongAsItsPictureOrWithoutOneItsSound) {
    TempDir dir;
    const struct {
        fs::path file;
        double seconds;
        double container;  // what the container says, for the record
    } cases[] = {
        {makeLongTimecodeClip(dir), 6.0, 8.0},
        {makeInterlacedClip(dir, "00001.MTS", true), 3.4, 3.885},
        {makeLongSoundClip(dir), 2.0, 3.0},
        {makeAudioOnly(dir), 2.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        ASSERT_NEAR(std::stod(probeValue(c.file, "format=duration")), c.container, 0.05);
        EXPECT_NEAR(MediaAsset::open(c.file).duration().seconds(), c.seconds, 0.025);
    }
}

// The player's clip ends where the listed length does.
TEST(ClipLengthTest, ThePlayerEndsWhereThePictureEnds) {
    TempDir dir;
    const fs::path clip = makeLongTimecodeClip(dir);
    MediaPlayer::Options options;
    options.audioOutput = false;
    MediaPlayer player(options);
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(clip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.status() == MediaPlayer::Status::ready; }, 20000));
    player.seek(MediaTime::fromSeconds(7.5));
    EXPECT_EQ(player.currentTime(), MediaAsset::open(clip).duration());
    EXPECT_NEAR(player.currentTime().seconds(), 6.0, 0.025);
}
