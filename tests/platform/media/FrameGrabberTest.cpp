/*
 * Runs FrameGrabber over small generated clips and checks which picture answers a requested time,
 * how a size limit and the track's rotation shape it, and how errors, stops and shared picture
 * memory behave. Each test makes its clips in its own TempDir and sets the grabber up before
 * asking for pictures. A single picture comes back from imageAt, a list goes through the callback
 * of generateImages before that call returns, and images hands over a list that test::await waits
 * for.
 */
#include "platform/media/FrameGrabber.h"

#include "platform/WorkerPool.h"
#include "platform/media/PictureMemory.h"
#include "platform/media/PictureMemoryHold.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;

namespace {
// Keeps the order given, so a test can pass unsorted times and see the grabber sort them.
std::vector<MediaTime> seconds(std::initializer_list<double> values) {
    std::vector<MediaTime> out;
    for (double v : values) out.push_back(MediaTime::fromSeconds(v));
    return out;
}
}  // namespace

TEST(FrameGrabberTest, ExactTimesInOnePassInAscendingOrder) {
    TempDir dir;
    FrameGrabber grabber(makeClip(dir));
    std::vector<FrameGrabber::Result> results;
    grabber.generateImages(seconds({1.9, 0.0, 0.5, 1.0, 5.0}), [&](FrameGrabber::Result r) { results.push_back(r); });
    // The request past the end gets a result too. Sorted, 5.0 s comes last, so index 4 holds it.
    ASSERT_EQ(results.size(), 5u);
    const double expected[] = {0.0, 0.5, 1.0, 1.9};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(results[i].ok()) << results[i].error->what();
        EXPECT_EQ(results[i].requestedTime, MediaTime::fromSeconds(expected[i]));
        // At 30 pictures a second these times fall exactly on pictures, 1.9 s on picture 57 for
        // example, so only floating-point error may separate the two.
        EXPECT_NEAR(results[i].actualTime.seconds(), expected[i], 1e-9);
        EXPECT_EQ(results[i].image.size(), QSize(320, 240));
    }
    // Past the end the last picture stands.
    ASSERT_TRUE(results[4].ok());
    // The 2 s clip holds 60 pictures, and the last one begins at 59/30 s, about 1.967 s.
    EXPECT_NEAR(results[4].actualTime.seconds(), 59.0 / 30, 1e-9);
}

TEST(FrameGrabberTest, ToleranceLetsItTakeANearbyKeyframe) {
    TempDir dir;
    FrameGrabber grabber(makeClip(dir));
    grabber.setToleranceBefore(MediaTime::fromSeconds(0.5));
    grabber.setToleranceAfter(MediaTime::fromSeconds(0.5));
    grabber.setMaximumSize(160, 160);
    MediaTime actual;
    // The window runs from 0.9 to 1.9 s, which takes in the keyframe at 1.0 s.
    const QImage image = grabber.imageAt(MediaTime::fromSeconds(1.4), &actual);
    EXPECT_EQ(actual, MediaTime::fromSeconds(1.0));  // the keyframe, no decoding up to 1.4
    // 320x240 fits into 160x160 at half size; the aspect is kept, so the height stays below its
    // limit.
    EXPECT_EQ(image.size(), QSize(160, 120));
    // Now the window is 0.1 to 1.1 s. The keyframe at 1.0 s is inside it as well, but after the
    // requested time, and the answer is still the earlier picture.
    grabber.imageAt(MediaTime::fromSeconds(0.6), &actual);
    EXPECT_NEAR(actual.seconds(), 0.1, 1e-9);  // first frame inside the window after the keyframe at 0
}

TEST(FrameGrabberTest, AppliesThePreferredTransformAndFitsTheTurnedPicture) {
    TempDir dir;
    const auto rotated = makeRotatedClip(dir);
    FrameGrabber grabber(rotated);
    grabber.setAppliesPreferredTrackTransform(true);
    grabber.setMaximumSize(480, 270);
    const QImage image = grabber.imageAt(MediaTime::fromSeconds(0.5));
    // The limit applies to the turned picture: 240x320 is scaled by 270/320, giving 202.5, rounded
    // to 203, by 270. Fitted before the turn, 320x240 would already be within the limit and come
    // out unscaled.
    EXPECT_EQ(image.size(), QSize(203, 270));
    // The ffmpeg command shows this file with the top (red) half on the left.
    const QColor left = image.pixelColor(20, 135), right = image.pixelColor(180, 135);
    // Both sample points lie about 20 pixels from a side edge, well clear of the seam between the
    // halves near x = 101.
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);

    FrameGrabber stored(rotated);
    // Without the setting the picture comes as stored, unturned.
    EXPECT_EQ(stored.imageAt(MediaTime::zero()).size(), QSize(320, 240));
}

TEST(FrameGrabberTest, FailuresAreResultsAndStopIsCancellation) {
    TempDir dir;
    for (const auto& [path, kind] : {std::pair{makeAudioOnly(dir), MediaError::Kind::noVideoTrack},
                                     std::pair{makeTextMov(dir), MediaError::Kind::cannotOpen}}) {
        std::vector<FrameGrabber::Result> results;
        FrameGrabber(path).generateImages(seconds({0, 1}), [&](FrameGrabber::Result r) { results.push_back(r); });
        // A file that fails as a whole still answers each requested time with its own error
        // result, so a caller can match results to requests.
        ASSERT_EQ(results.size(), 2u);
        for (const auto& r : results) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error->kind(), kind);
            EXPECT_TRUE(r.image.isNull());
        }
    }
    FrameGrabber grabber(makeClip(dir));
    auto stop = StopFlag::make();
    grabber.setStopFlag(stop);
    int delivered = 0;
    // Asks for the stop from inside the first delivery, so the grabber has to notice it before
    // delivering the second time.
    const auto deliver = [&](FrameGrabber::Result) {
        ++delivered;
        stop->requestStop();
    };
    EXPECT_THROW(grabber.generateImages(seconds({0, 1}), deliver), TaskCancelled);
    EXPECT_EQ(delivered, 1);
    // Off the calling thread the cancellation arrives as the same exception, not as a failed result.
    EXPECT_THROW(test::await(grabber.images(seconds({0}))), TaskCancelled);
}

TEST(FrameGrabberTest, AsyncImagesRunOffTheCallingThread) {
    TempDir dir;
    FrameGrabber grabber(makeClip(dir));
    grabber.setMaximumSize(480, 270);
    // The asynchronous route sorts as well: 0.2 s comes first although it was asked for second.
    const auto results = test::await(grabber.images(seconds({1.0, 0.2})));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].requestedTime, MediaTime::fromSeconds(0.2));
    EXPECT_EQ(results[1].image.size(), QSize(320, 240));  // never enlarged
}

// Grabs that run side by side share their picture memory: the pictures must not change, whatever file the
// memory came from, and the memory goes back once no grab decodes and no hold is left.
TEST(FrameGrabberTest, OneOfManyGivesTheSamePicturesAndGivesItsMemoryBack) {
    TempDir dir;
    // Rotated, HEVC and B-frame clips next to a plain one, so that memory can pass between unlike
    // files.
    const std::vector<std::filesystem::path> clips = {makeClip(dir), makeRotatedClip(dir), makeHevcClip(dir),
                                                      makeBFrameClip(dir, "libx264")};
    const std::vector<MediaTime> times = seconds({0.0, 0.5, 1.3});
    const auto grab = [&](const std::filesystem::path& clip, bool oneOfMany) {
        FrameGrabber grabber(clip);
        grabber.setAppliesPreferredTrackTransform(true);
        grabber.setMaximumSize(480, 270);
        grabber.setOneOfMany(oneOfMany);
        std::vector<QImage> images;
        grabber.generateImages(times, [&](FrameGrabber::Result r) { images.push_back(r.image); });
        return images;
    };
    // The reference pictures, grabbed one clip after another with the one-of-many setting off.
    std::vector<std::vector<QImage>> alone;
    for (const auto& clip : clips) alone.push_back(grab(clip, false));
    ff::PictureMemory& memory = ff::PictureMemory::shared();
    {
        // Lives only to the end of this block, so the checks after it see the memory with no hold
        // left.
        const PictureMemoryHold hold;
        // Twelve grabs, three of each clip: i % 4 sends grabs 0, 4 and 8 to the first clip. The
        // vector has its full size beforehand and each grab writes only its own element, so the
        // grabs need no lock.
        std::vector<std::vector<QImage>> together(clips.size() * 3);
        forEach(together.size(), 4, [&](std::size_t i) { together[i] = grab(clips[i % clips.size()], true); });
        for (std::size_t i = 0; i < together.size(); ++i) {
            ASSERT_EQ(together[i].size(), times.size());
            for (std::size_t t = 0; t < times.size(); ++t)
                EXPECT_TRUE(together[i][t] == alone[i % clips.size()][t]) << clips[i % clips.size()] << " at " << t;
        }
        EXPECT_EQ(memory.inUse(), 0u);
        EXPECT_GT(memory.waiting(), 0u);  // kept for the next grab while held
    }
    EXPECT_EQ(memory.waiting(), 0u);
    grab(clips[0], true);  // without a hold, nothing waits once the grab is done
    EXPECT_EQ(memory.waiting(), 0u);
}
