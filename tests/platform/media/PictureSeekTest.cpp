// A seek shows the picture whose span holds the time, in the first group of pictures, the last and the middle, in
// every container cameras write, B-frames included. Transport streams (.MTS, .ts) are the hard case: they have no
// index and are sought by decoding time, which B-frames put before a keyframe's picture; a seek lands on whatever
// packet comes last before the time, the decoder drops everything up to the next keyframe, and a file picked up in
// mid-stream has nothing to decode before its first keyframe.
#include "platform/media/FfmpegVideoDecoder.h"

#include "platform/media/FilePacketSource.h"
#include "support/NumberedFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// The number a decoded picture carries: ten 16-pixel blocks across, block i bright when bit i is set.
int numberOf(const AVFrame* frame) {
    const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(frame->height / 2) * frame->linesize[0];
    int number = 0;
    for (int i = 0; i < 10; ++i)
        if (row[(16 * i + 8) * frame->width / 160] > 128) number |= 1 << i;
    return number;
}

class PictureSeekTest : public ::testing::TestWithParam<NamedFile> {
protected:
    void SetUp() override {
        file_ = makeNumberedFile(dir_, GetParam().name, GetParam().shape);
        pictures_ = filePictures(file_);
        ASSERT_GT(pictures_.size(), 40u);
        input_ = ff::openInput(file_, nullptr);
        const int video = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(video, 0);
        source_.emplace(input_.get(), video);
        decoder_.emplace(input_->streams[video], &*source_, 2);
    }

    // Seeks to `seconds` and says which picture it shows, or why not.
    testing::AssertionResult shows(double seconds, const FilePicture& wanted) {
        const DecodedPicture picture = decoder_->frameAt(MediaTime::fromSeconds(seconds, 90000), stop_);
        if (!picture.frame) return testing::AssertionFailure() << "no picture at " << seconds;
        const int number = numberOf(picture.frame.get());
        if (number != wanted.number || std::abs(picture.time.seconds() - wanted.time) > 1e-6)
            return testing::AssertionFailure() << "at " << seconds << " s: picture " << number << " of "
                                               << picture.time.seconds() << " s, wanted " << wanted.number << " of "
                                               << wanted.time << " s";
        return testing::AssertionSuccess();
    }

    TempDir dir_;
    fs::path file_;
    std::vector<FilePicture> pictures_;
    ff::InputPtr input_;
    std::optional<FilePacketSource> source_;
    std::optional<FfmpegVideoDecoder> decoder_;
    StopFlag stop_;
};

}  // namespace

TEST_P(PictureSeekTest, EveryPictureBackwardsFromTheEndAndForwardsAgain) {
    // A quarter into each picture: inside its span, and nearest its own tick in a time base of one tick a picture.
    const double quarter = 0.01;
    for (size_t i = pictures_.size(); i-- > 0;) ASSERT_TRUE(shows(pictures_[i].time + quarter, pictures_[i]));
    for (size_t i = 0; i < pictures_.size(); ++i) ASSERT_TRUE(shows(pictures_[i].time, pictures_[i]));
}

TEST_P(PictureSeekTest, JumpsIntoTheFirstTheLastAndAMiddleGroupOfPictures) {
    const size_t n = pictures_.size(), gop = static_cast<size_t>(GetParam().shape.gop);
    // From far away each time: the seek cannot go on from the picture before.
    const size_t order[] = {n - 1, 0, n - 2, 1, n / 2, gop - 1, n - gop, gop, n / 2 - 1, n - gop - 1, 2, n - 1};
    for (const size_t i : order) ASSERT_TRUE(shows(pictures_[i].time, pictures_[i])) << "picture " << i;
}

TEST_P(PictureSeekTest, BeforeTheFirstPictureItStands) {
    // The first picture that can be decoded shows from the stream's start (which an undecodable picture may hold).
    ASSERT_TRUE(shows(pictures_[2].time, pictures_[2]));
    EXPECT_TRUE(shows(0, pictures_.front()));
    EXPECT_TRUE(shows(pictures_.front().time / 2, pictures_.front()));
}

// Backwards playback decodes each stretch forward from the keyframe before it.
TEST_P(PictureSeekTest, DecodingFromTheKeyframeBeforeATimeReachesEveryPictureUpToIt) {
    for (size_t i = 1; i < pictures_.size(); i += 3) {
        DecodedPicture p = decoder_->fromKeyframeBefore(MediaTime::fromSeconds(pictures_[i].time, 90000), stop_);
        ASSERT_TRUE(p.frame) << "before picture " << i;
        size_t at = 0;
        while (at < i && std::abs(pictures_[at].time - p.time.seconds()) > 1e-6) ++at;
        ASSERT_LT(at, i) << "before picture " << i << " decoding starts at " << p.time.seconds();
        for (; at < i; ++at, p = decoder_->next(stop_)) {
            ASSERT_TRUE(p.frame);
            ASSERT_EQ(numberOf(p.frame.get()), pictures_[at].number) << "before picture " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PictureSeekTest, ::testing::ValuesIn(cameraFiles(4)),
                         [](const auto& info) { return testName(info.param); });
