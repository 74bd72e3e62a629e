// The player's sound keeps time with its picture when the camera began recording sound before the picture: time
// zero is the picture's start for both.
#include "platform/media/PlayerSession.h"

#include "support/CardFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(PlayerSoundTiming, SoundBeforeThePictureKeepsTimeWithIt) {
    TempDir dir;
    // The sound starts at 0 and is silent until a tone at 1.0 s; the picture starts at 0.48 s, so the tone
    // belongs to the picture's 0.52 s.
    const fs::path clip = dir / "lead.mp4";
    generateMedia(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2.5,setpts=PTS+0.48/TB", "-f",
                         "lavfi", "-i", "aevalsrc='if(gte(t\\,1)\\,0.8*sin(2*PI*440*t)\\,0)':s=48000:d=3", "-copyts",
                         "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "pcm_s16le", "-f", "mov"});
    ASSERT_NEAR(std::stod(probeValue(clip, "stream=start_time", "v")), 0.48, 1e-3);

    std::atomic<bool> opened{false}, seeked{false};
    PlayerSession::Events events;
    events.opened = [&](PlayerSession::Facts) { opened = true; };
    events.failed = [](std::string) {};
    events.picture = [](QImage, MediaTime) {};
    events.seeked = [&](MediaTime, MediaTime) { seeked = true; };
    events.steps = [](PlayerSession::Steps) {};
    events.reachedEnd = [] {};
    events.dropped = [] {};
    const AudioFormat format;  // 48 kHz, stereo, 16-bit
    // The test reads the sound as the device would.
    PlayerSession session(clip, std::nullopt, QSize(), 0, size_t{64} << 20, std::chrono::milliseconds(0), format, true,
                          std::move(events));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.load(); }, 20000));
    session.seek(MediaTime(240, 600));  // 0.4 s: 0.12 s before the tone
    ASSERT_TRUE(QTest::qWaitFor([&] { return seeked.load(); }, 20000));
    session.setRate(1);

    std::vector<int16_t> samples;
    const size_t wanted = static_cast<size_t>(format.sampleRate) * format.channels / 2;  // 0.5 s
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            char buffer[4096];
            const size_t got = session.audio()->read(buffer, sizeof buffer) / 2;
            if (got > 0) {
                samples.resize(samples.size() + got);
                std::memcpy(samples.data() + samples.size() - got, buffer, got * 2);
            }
            return samples.size() >= wanted;
        },
        20000));
    size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 2000) ++first;
    const double toneAt = 0.4 + static_cast<double>(first / format.channels) / format.sampleRate;
    EXPECT_NEAR(toneAt, 0.52, 0.002);
}
