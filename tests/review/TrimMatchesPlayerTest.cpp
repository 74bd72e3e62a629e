// The player and the exports agree on which picture a time shows: a trim marked in the player starts with the
// picture the player showed at its in point and ends with the picture before the one it showed at its out point,
// in both export modes, at 25 and 59.94 pictures a second and at a variable rate, with the sound beginning
// before the picture as cameras record it.
#include "review/PlayerEngine.h"

#include "platform/media/MediaExportSession.h"
#include "platform/media/VideoOutput.h"
#include "support/Await.h"
#include "support/CardFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 20000;

MediaPlayer::Options silent() {
    MediaPlayer::Options options;
    options.audioOutput = false;
    return options;
}

class TrimMatchesPlayerTest : public ::testing::Test {
protected:
    int shown() const { return pictureNumber(engine.player().videoOutput()->frame()); }
    // Waits for `picture` on screen, with the player settled on it as after a key press.
    bool settlesOn(int picture) const {
        return QTest::qWaitFor([&] { return shown() == picture && engine.player().frameSteps(); }, kTimeoutMs);
    }

    // Exports [in, out) as the export wrapper hands a stored range over, and gives the numbers of its pictures.
    std::vector<int> exported(const fs::path& clip, ExportPreset preset, double in, double out, const std::string& name) {
        const fs::path file = dir_ / (name + "-" + std::string(exportPresetName(preset)) + ".mp4");
        MediaExportSession session(clip, preset);
        session.setOutputPath(file);
        session.setTimeRange(MediaTimeRange{MediaTime::fromSeconds(in, 600), MediaTime::fromSeconds(out - in, 600)});
        session.run();
        return pictureNumbers(file);
    }

    TempDir dir_;
    PlayerEngine engine{silent()};
};

const struct Shape {
    const char* name;
    NumberedClip clip;
} kShapes[] = {
    {"25fps", {"25", false}},
    {"59.94fps", {"60000/1001", false}},
    {"variable", {"25", true}},
};

}  // namespace

TEST_F(TrimMatchesPlayerTest, FrameStepsReachEveryPictureInTurn) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const fs::path clip = makeNumberedClip(dir_, std::string(shape.name) + ".mp4", shape.clip);
        await(engine.load(clip));
        ASSERT_TRUE(settlesOn(0));
        for (int picture = 1; picture <= 13; ++picture) {
            engine.stepFrames(1);
            ASSERT_TRUE(settlesOn(picture)) << "step to " << picture << " shows " << shown();
        }
        for (int picture = 12; picture >= 9; --picture) {
            engine.stepFrames(-1);
            ASSERT_TRUE(settlesOn(picture)) << "step back to " << picture << " shows " << shown();
        }
    }
}

TEST_F(TrimMatchesPlayerTest, TrimsStartAndEndOnThePicturesThePlayerShowed) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const fs::path clip = makeNumberedClip(dir_, std::string(shape.name) + ".mp4", shape.clip);
        const std::vector<int> all = pictureNumbers(clip);
        ASSERT_GT(all.size(), 90u);
        await(engine.load(clip));
        ASSERT_TRUE(settlesOn(0));

        // Marked by stepping, by seeking to times of the player's 1/600 s steps, and out at the clip's end.
        struct Marks {
            const char* how;
            std::function<void()> toIn, toOut;
        };
        const Marks marks[] = {
            {"steps",
             [&] {
                 for (int i = 0; i < 13; ++i) {
                     engine.stepFrames(1);
                     ASSERT_TRUE(settlesOn(i + 1));
                 }
             },
             [&] {
                 const int from = shown();
                 for (int i = 0; i < 20; ++i) {
                     engine.stepFrames(1);
                     ASSERT_TRUE(settlesOn(from + i + 1));
                 }
             }},
            {"seeks", [&] { engine.seek(0.7); }, [&] { engine.seek(1.3); }},
            {"to the end", [&] { engine.seek(2.5); }, [&] { engine.seek(engine.duration().seconds()); }},
        };
        for (const Marks& m : marks) {
            SCOPED_TRACE(m.how);
            m.toIn();
            ASSERT_TRUE(QTest::qWaitFor([&] { return engine.player().frameSteps().has_value(); }, kTimeoutMs));
            const double in = engine.currentTime().seconds();
            const int first = shown();
            m.toOut();
            ASSERT_TRUE(QTest::qWaitFor([&] { return engine.player().frameSteps().has_value(); }, kTimeoutMs));
            const double out = engine.currentTime().seconds();
            const bool toEnd = std::string(m.how) == "to the end";
            // At the end the last picture stays on screen; the trim keeps it.
            const int last = toEnd ? all.back() : shown() - 1;
            for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
                SCOPED_TRACE(std::string(exportPresetName(preset)));
                const std::vector<int> numbers = exported(clip, preset, in, out, std::string(shape.name) + "-" + m.how);
                ASSERT_FALSE(numbers.empty());
                EXPECT_EQ(numbers.front(), first);
                EXPECT_EQ(numbers.back(), last);
                EXPECT_EQ(numbers.size(), static_cast<size_t>(last - first + 1));
            }
        }
    }
}
