// The frame-step keys over the real player and camera files: after Right, "," and "." move one picture at a time
// and reach every picture in turn, in the first group of pictures, the last and the middle, in transport streams
// (AVCHD-shaped and interlaced, or picked up in mid-stream so that the first keyframe comes late) as in MP4, MOV
// and MXF, all with B-frames; and I and O store the time of the picture on screen.
#include "WorkspaceRig.h"
#include "platform/media/VideoOutput.h"
#include "review/PlayerEngine.h"
#include "support/Await.h"
#include "support/CardFixtures.h"
#include "support/NumberedFiles.h"
#include "workspace/PlayerEngineKeyPlayer.h"
#include "workspace/ReviewKeyHandler.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace dorvik {
namespace {

using namespace workspace_test;
using test::FilePicture;

constexpr int kTimeoutMs = 20000;

KeyStroke key(int code, QString text = {}) {
    KeyStroke k;
    k.key = code;
    k.characters = k.charactersIgnoringModifiers = text;
    return k;
}
const KeyStroke kBack = key(Qt::Key_Comma, ","), kForward = key(Qt::Key_Period, ".");
const KeyStroke kJump = key(Qt::Key_Right), kIn = key(Qt::Key_I, "i"), kOut = key(Qt::Key_O, "o");

class FrameStepKeysTest : public ::testing::TestWithParam<test::NamedFile> {
protected:
    void SetUp() override {
        const std::filesystem::path file = test::makeNumberedFile(dir_, GetParam().name, GetParam().shape);
        pictures_ = test::filePictures(file);
        tick_ = test::timeBase(file);
        ASSERT_GT(pictures_.size(), 100u);
        w_.view.reviewState().setSelectedVideoId(std::string("A"));
        test::await(engine().load(file));
        ASSERT_TRUE(engine().isReady());
    }

    PlayerEngine& engine() { return w_.view.engine(); }
    int shown() { return test::pictureNumber(engine().player().videoOutput()->frame()); }
    // A time as the stream's nearest tick, which decides the picture it shows.
    double onTick(double seconds) const { return std::round(seconds / tick_) * tick_; }
    // The picture a time shows: the last that starts at or before it, the first before the first.
    size_t pictureAt(double seconds) const {
        size_t i = 0;
        while (i + 1 < pictures_.size() && pictures_[i + 1].time <= onTick(seconds) + 1e-6) ++i;
        return i;
    }
    void type(const KeyStroke& k) { ASSERT_EQ(keys_.handleKeyPress(k), ReviewKeyHandler::Result::handled); }

    bool settled() { return QTest::qWaitFor([&] { return engine().player().frameSteps().has_value(); }, kTimeoutMs); }
    // Waits until the player has settled, as after a key press, and says whether it shows picture `i` at a time
    // inside that picture's span.
    testing::AssertionResult settlesOn(size_t i) {
        const FilePicture& p = pictures_[i];
        const double end = i + 1 < pictures_.size() ? pictures_[i + 1].time : HUGE_VAL;
        const auto there = [&] {
            const double t = onTick(engine().currentTime().seconds());
            return engine().player().frameSteps() && shown() == p.number && t >= p.time - 1e-6 && t < end - 1e-6;
        };
        if (QTest::qWaitFor(there, kTimeoutMs)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "wanted picture " << p.number << " in [" << p.time << ", " << end
                                           << "), shows " << shown() << " at " << engine().currentTime().seconds();
    }
    // Steps `count` pictures with "," or "." from picture `from`, each landing on the next in turn.
    testing::AssertionResult steps(size_t& at, int count) {
        for (int k = 0; k < std::abs(count); ++k) {
            const size_t to = count > 0 ? std::min(at + 1, pictures_.size() - 1) : (at > 0 ? at - 1 : 0);
            const bool ok = keys_.handleKeyPress(count > 0 ? kForward : kBack) == ReviewKeyHandler::Result::handled;
            if (!ok) return testing::AssertionFailure() << "the key was not handled";
            if (testing::AssertionResult r = settlesOn(to); !r) return r << " (step " << k + 1 << " of " << count << ")";
            at = to;
        }
        return testing::AssertionSuccess();
    }
    // The picture shown is the one I and O store: the same picture from the marked time.
    void expectMarksStoreTheShownPicture(size_t at) {
        type(kIn);
        ASSERT_TRUE(w_.view.draft().in());
        EXPECT_EQ(pictureAt(*w_.view.draft().in()), at) << "in at " << *w_.view.draft().in();
        type(kOut);
        ASSERT_TRUE(w_.view.draft().out());
        EXPECT_EQ(pictureAt(*w_.view.draft().out()), at) << "out at " << *w_.view.draft().out();
    }

    test::TempDir dir_;
    std::vector<FilePicture> pictures_;
    double tick_ = 1e-6;
    WorkspaceRig w_{{clip("A")}};
    PlayerEngineKeyPlayer player_{w_.view.engine()};
    ReviewKeyHandler keys_{w_.view, player_};
};

}  // namespace

TEST_P(FrameStepKeysTest, StepsReachEveryPictureInTurnInTheFirstGroupOfPictures) {
    const size_t gop = static_cast<size_t>(GetParam().shape.gop);
    size_t at = 0;
    ASSERT_TRUE(settlesOn(at));
    expectMarksStoreTheShownPicture(at);
    ASSERT_TRUE(steps(at, 1));
    ASSERT_TRUE(steps(at, -1));
    ASSERT_TRUE(steps(at, -1)) << "before the first picture";  // stays on it
    ASSERT_TRUE(steps(at, static_cast<int>(gop) + 2));         // over the second keyframe
    expectMarksStoreTheShownPicture(at);
    ASSERT_TRUE(steps(at, -static_cast<int>(gop) - 2));
    expectMarksStoreTheShownPicture(at);
}

TEST_P(FrameStepKeysTest, AfterRightStepsReachEveryPictureInTurnBackAndForth) {
    const size_t gop = static_cast<size_t>(GetParam().shape.gop);
    ASSERT_TRUE(settled());
    type(kJump);  // 5 s on: a group of pictures in the middle
    size_t at = pictureAt(engine().currentTime().seconds());
    ASSERT_TRUE(settlesOn(at));
    ASSERT_GT(at, gop + 3);
    ASSERT_TRUE(steps(at, -static_cast<int>(gop) - 3));  // back over a keyframe into the group before
    expectMarksStoreTheShownPicture(at);
    ASSERT_TRUE(steps(at, static_cast<int>(std::min(2 * gop + 3, pictures_.size() - 1 - at))));
    expectMarksStoreTheShownPicture(at);
}

TEST_P(FrameStepKeysTest, StepsReachEveryPictureInTurnInTheLastGroupOfPictures) {
    const size_t gop = static_cast<size_t>(GetParam().shape.gop);
    ASSERT_TRUE(settled());
    engine().seek(engine().duration().seconds());
    size_t at = pictures_.size() - 1;
    ASSERT_TRUE(settlesOn(at));
    expectMarksStoreTheShownPicture(at);
    ASSERT_TRUE(steps(at, -static_cast<int>(gop) - 2));  // back out of the last group of pictures
    ASSERT_TRUE(steps(at, static_cast<int>(gop) + 2));
    expectMarksStoreTheShownPicture(at);
    ASSERT_TRUE(steps(at, 1)) << "past the last picture";  // stays on it
}

INSTANTIATE_TEST_SUITE_P(Shapes, FrameStepKeysTest, ::testing::ValuesIn(test::cameraFiles(6)),
                         [](const auto& info) { return test::testName(info.param); });

}  // namespace dorvik
