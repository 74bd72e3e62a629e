/*
 * Runs generated media through MetadataProcessor and checks the Outcome it returns: facts read
 * from the file, plus a thumbnail path relative to the cache folder. One test awaits process; the
 * others that read media call processBlocking. The cases go from clips with a picture to sound
 * alone and plain text, then to ids and linked folders for which the facts are still read but no
 * thumbnail may be written. The range and thumbnail time rules are checked by value, without
 * media.
 */
#include "import/MetadataProcessor.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <QImageReader>
#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {
// QImageReader gives an invalid size for a missing or unreadable file, so a failed thumbnail shows
// up as a mismatch.
QSize imageSize(const fs::path& path) { return QImageReader(QString::fromStdString(path.string())).size(); }
}  // namespace

TEST(MetadataProcessorTest, FactsOfAClipAndItsThumbnail) {
    TempDir dir;
    const auto cache = dir / "cache";
    const auto outcome = test::await(MetadataProcessor::process("C1", makeClip(dir), cache));
    EXPECT_EQ(outcome.videoId, "C1");
    EXPECT_NEAR(outcome.durationSeconds, 2.0, 0.05);
    EXPECT_EQ(outcome.width, 320);
    EXPECT_EQ(outcome.height, 240);
    EXPECT_EQ(outcome.fps, 30.0);
    EXPECT_EQ(outcome.codec, "avc1");
    // The code is four characters long, so the trailing space is part of the value.
    EXPECT_EQ(outcome.audioCodec, "aac ");
    ASSERT_TRUE(outcome.bitRateBps.has_value());
    EXPECT_GT(*outcome.bitRateBps, 0);
    EXPECT_EQ(outcome.thumbnailRelativePath, "thumbnails/C1.jpg");
    EXPECT_EQ(imageSize(cache / "thumbnails" / "C1.jpg"), QSize(320, 240));  // never enlarged
}

TEST(MetadataProcessorTest, RotatedClipReportsStoredSizeWithAnUprightThumbnail) {
    TempDir dir;
    const auto outcome = MetadataProcessor::processBlocking("R", makeRotatedClip(dir), dir / "cache");
    EXPECT_EQ(outcome.width, 320);
    EXPECT_EQ(outcome.height, 240);
    const QSize size = imageSize(dir / "cache" / "thumbnails" / "R.jpg");
    // Upright, the stored 320x240 frame is 240x320. Fitted to a height of 270 it is 240 * 270 /
    // 320 = 202.5 wide, expected as 203.
    EXPECT_EQ(size, QSize(203, 270));
}

TEST(MetadataProcessorTest, NonMediaAndAudioOnly) {
    TempDir dir;
    const auto text = MetadataProcessor::processBlocking("T", makeTextMov(dir), dir / "cache");
    // A file that isn't media yields the default Outcome with nothing but the id filled in, and
    // the cache folder isn't even created.
    MetadataProcessor::Outcome bare;
    bare.videoId = "T";
    EXPECT_EQ(text, bare);
    EXPECT_FALSE(fs::exists(dir / "cache"));

    const auto audio = MetadataProcessor::processBlocking("A", makeAudioOnly(dir), dir / "cache");
    EXPECT_NEAR(audio.durationSeconds, 2.0, 0.05);
    EXPECT_EQ(audio.audioCodec, "aac ");
    EXPECT_FALSE(audio.width || audio.height || audio.fps || audio.codec || audio.bitRateBps);
    EXPECT_EQ(audio.thumbnailRelativePath, std::nullopt);
    // Readable media without a picture gets further than the text file: the thumbnails folder is
    // made, but stays empty.
    EXPECT_TRUE(fs::is_directory(dir / "cache" / "thumbnails"));
    EXPECT_TRUE(fs::is_empty(dir / "cache" / "thumbnails"));
}

TEST(MetadataProcessorTest, ExistingThumbnailIsKeptAndUnsafeIdsGetNone) {
    TempDir dir;
    const auto clip = makeClip(dir);
    // An empty file is no valid JPEG, yet it must be kept and reported: a thumbnail counts by
    // being there, not by its content.
    writeFile(dir / "cache" / "thumbnails" / "K.jpg", "");
    EXPECT_EQ(MetadataProcessor::processBlocking("K", clip, dir / "cache").thumbnailRelativePath, "thumbnails/K.jpg");
    EXPECT_EQ(readFile(dir / "cache" / "thumbnails" / "K.jpg"), "");

    // Ids become file names, so separators, dot names and more than 128 characters rule out the
    // thumbnail but not the facts.
    for (const std::string& id : std::vector<std::string>{"..", ".", "a/b", "a\\b", "", std::string(129, 'x')}) {
        const auto outcome = MetadataProcessor::processBlocking(id, clip, dir / "cache2");
        EXPECT_EQ(outcome.thumbnailRelativePath, std::nullopt) << id;
        EXPECT_EQ(outcome.codec, "avc1");
    }
    EXPECT_EQ(MetadataProcessor::processBlocking(std::string(128, 'y'), clip, dir / "cache2").thumbnailRelativePath,
              "thumbnails/" + std::string(128, 'y') + ".jpg");
}

// A cache or thumbnails folder that is a link to the user's files: the facts are read, no thumbnail is written
// there, and a user's file of the thumbnail's name does not pass for one.
TEST(MetadataProcessorTest, NoThumbnailThroughALink) {
    TempDir media;
    const fs::path clip = makeClip(media);
    // The empty path makes the cache folder itself the link; the other makes a real cache folder
    // whose thumbnails entry is the link.
    for (const fs::path& linked : {fs::path(), fs::path("thumbnails")}) {
        SCOPED_TRACE(linked.string());
        TempDir dir;
        const fs::path cache = dir / ".qvdorvik-cache";
        const fs::path user = dir / "user files";
        writeFile(user / (linked.empty() ? "thumbnails/K.jpg" : "K.jpg"), "the user's");
        const fs::path link = linked.empty() ? cache : cache / linked;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(user, link);
        const auto before = listing(user);
        // K already exists among the user's files and N does not, so both reuse and creation
        // through the link are tried.
        for (const char* id : {"K", "N"}) {
            const auto outcome = MetadataProcessor::processBlocking(id, clip, cache);
            EXPECT_EQ(outcome.codec, "avc1");
            EXPECT_EQ(outcome.thumbnailRelativePath, std::nullopt) << id;
        }
        EXPECT_EQ(listing(user), before);
    }
}

TEST(MetadataProcessorTest, RangeRuleAndThumbnailTime) {
    using MetadataProcessor::boundedInt;
    // Values are cut to whole numbers, 1.9 to 1, and the upper limit itself passes. Below 1, above
    // the limit, NaN and infinity give no value.
    EXPECT_EQ(boundedInt(0.5, 100000), std::nullopt);
    EXPECT_EQ(boundedInt(0, 1e10), std::nullopt);
    EXPECT_EQ(boundedInt(1.9, 100000), 1);
    EXPECT_EQ(boundedInt(100000, 100000), 100000);
    EXPECT_EQ(boundedInt(100001, 100000), std::nullopt);
    EXPECT_EQ(boundedInt(1e10, 1e10), 10'000'000'000);
    EXPECT_EQ(boundedInt(NAN, 1e10), std::nullopt);
    EXPECT_EQ(boundedInt(INFINITY, 1e10), std::nullopt);
    // A tenth of the duration fits the first two: 10 gives 1.0 and 0.5 gives 0.05. For 0.08 the
    // very start is expected instead of 0.008.
    EXPECT_DOUBLE_EQ(MetadataProcessor::thumbnailTime(10), 1.0);
    EXPECT_DOUBLE_EQ(MetadataProcessor::thumbnailTime(0.5), 0.05);
    EXPECT_DOUBLE_EQ(MetadataProcessor::thumbnailTime(0.08), 0.0);
}

TEST(MetadataProcessorTest, FrameRateIsTheSinglePrecisionValueWidened) {
    TempDir dir;
    const auto out = dir / "ntsc.mp4";
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=24000/1001:duration=1", "-c:v", "libx264",
                        "-preset", "ultrafast"});
    const auto outcome = MetadataProcessor::processBlocking("N", out, dir / "cache");
    ASSERT_TRUE(outcome.fps.has_value());
    // The round trip through float changes nothing only if the value already has single precision;
    // 24000.0 / 1001 worked out in double would fail here.
    EXPECT_EQ(*outcome.fps, static_cast<double>(static_cast<float>(*outcome.fps)));
    EXPECT_NEAR(*outcome.fps, 23.976, 0.001);
}
