#include "platform/media/FfmpegVideoDecoder.h"

#include "platform/media/FilePacketSource.h"
#include "support/Fixtures.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;

namespace {
MediaTime pal(int frame) { return {static_cast<int64_t>(frame), 25}; }
}  // namespace

// With B-frames a keyframe's decode time lies before its own picture's time; decoding forward from the
// keyframe before a time must start at that keyframe's picture, not at the keyframe before it.
TEST(FfmpegVideoDecoderTest, DecodingFromTheKeyframeBeforeATimeStartsAtThatKeyframe) {
    TempDir dir;
    const auto clip = dir / "gop25.mp4";
    generateMedia(clip, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=3", "-c:v", "libx264", "-pix_fmt",
                         "yuv420p", "-x264-params", "bframes=3:b-adapt=0:keyint=25:min-keyint=25:scenecut=0"});
    ff::InputPtr input = ff::openInput(clip, nullptr);
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    FilePacketSource source(input.get(), video);
    FfmpegVideoDecoder decoder(input->streams[video], &source, 2);
    StopFlag stop;
    const std::pair<int, int> cases[] = {
        {26, 25}, {27, 25}, {51, 50}, {74, 50},
        {25, 0},  // strictly before: the keyframe at the time itself is not before it
        {1, 0},   {0, 0},
    };
    for (const auto& [frame, keyframe] : cases) {
        const DecodedPicture first = decoder.fromKeyframeBefore(pal(frame), stop);
        ASSERT_TRUE(first.frame) << "frame " << frame;
        EXPECT_EQ(first.time, pal(keyframe)) << "before frame " << frame << " got " << first.time.seconds() * 25;
        EXPECT_EQ(decoder.next(stop).time, pal(keyframe + 1)) << "before frame " << frame;
    }
}
