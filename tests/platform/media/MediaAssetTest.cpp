/*
 * Checks the time and code types that describe media, then what MediaAsset reports about generated
 * files: tracks, sizes, rotation, rates, colour tags, metadata and cover art. Most tests write a
 * file into a TempDir, open it with MediaAsset::open and compare the track fields with what the
 * file was made with. The last ones cover files that cannot be opened, the same opening done
 * through load and test::await, and hasVideoOrAudioTrack, which answers without listing tracks.
 */
#include "platform/media/MediaAsset.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;

TEST(MediaTimeTest, ComparesInstantsAcrossTimescales) {
    // Equality is about the instant, not the stored fields: 1/2 and 300/600 are both half a
    // second.
    EXPECT_EQ(MediaTime(1, 2), MediaTime(300, 600));
    EXPECT_LT(MediaTime(299, 600), MediaTime(1, 2));
    // fromSeconds is checked against 1/600 s steps: 1.5 s is 900 of them.
    EXPECT_EQ(MediaTime::fromSeconds(1.5), MediaTime(900, 600));
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan("")).isValid());
    // An invalid time sorts before valid ones, even one five seconds below zero.
    EXPECT_LT(MediaTime::invalid(), MediaTime(-5, 1));
    // The second member is a duration, not an end: 1.5 s plus 2.5 s ends at 4.0 s, which is
    // 2400/600.
    const MediaTimeRange range{MediaTime::fromSeconds(1.5), MediaTime::fromSeconds(4.0 - 1.5)};
    EXPECT_EQ(range.end(), MediaTime(2400, 600));
}

TEST(MediaAssetTest, FourCharacterCodes) {
    EXPECT_EQ(fourCCString(fourCC("avc1")), "avc1");
    // The trailing space belongs to the code and must survive the round trip.
    EXPECT_EQ(fourCCString(fourCC("aac ")), "aac ");
    // One byte outside printable ASCII, first here and last in the next line, replaces the whole
    // text, although the other three bytes are readable letters.
    EXPECT_EQ(fourCCString(0x80616263), "????");
    EXPECT_EQ(fourCCString(0x616263ff), "????");
}

TEST(MediaAssetTest, ReadsTheFactsOfAClip) {
    TempDir dir;
    const auto asset = MediaAsset::open(makeClip(dir));
    // The tolerance leaves room for the sound, which AAC stores in whole frames of 1024 samples,
    // about 21 ms at 48 kHz.
    EXPECT_NEAR(asset.duration().seconds(), 2.0, 0.05);
    // These two counts are assertions because the track pointers are dereferenced below; a missing
    // track must end the test here.
    ASSERT_EQ(asset.videoTrackCount(), 1);
    ASSERT_EQ(asset.audioTrackCount(), 1);
    const MediaTrack& v = *asset.firstVideoTrack();
    EXPECT_EQ(fourCCString(v.mediaSubtype), "avc1");
    EXPECT_EQ(v.naturalWidth, 320);
    EXPECT_EQ(v.naturalHeight, 240);
    EXPECT_FLOAT_EQ(v.nominalFrameRate, 30.0f);
    EXPECT_EQ(v.nominalFrameDuration, MediaTime(1, 30));
    EXPECT_TRUE(v.preferredTransform.isIdentity());
    EXPECT_GT(v.estimatedDataRate, 0);
    EXPECT_EQ(fourCCString(asset.firstAudioTrack()->mediaSubtype), "aac ");
    EXPECT_EQ(asset.firstAudioTrack()->sampleRate, 48000);

    // Flags gathered over the whole list, so the test does not depend on the order of the
    // metadata.
    bool sawTitle = false, sawCreation = false;
    for (const auto& item : asset.commonMetadata()) {
        sawTitle |= item.commonKey == "title" && item.stringValue == "Test Clip";
        sawCreation |= item.commonKey == "creationDate";
    }
    EXPECT_TRUE(sawTitle);
    EXPECT_TRUE(sawCreation);
    // FFmpeg reports the MP4 file's brand among its tags; it describes the container and must not
    // appear as metadata of the clip.
    for (const auto& item : asset.metadata()) EXPECT_NE(item.key, "major_brand");
}

TEST(MediaAssetTest, RotatedClipKeepsStoredSizeAndReportsItsTransform) {
    TempDir dir;
    const auto asset = MediaAsset::open(makeRotatedClip(dir));
    const MediaTrack& v = *asset.firstVideoTrack();
    EXPECT_EQ(v.naturalWidth, 320);
    EXPECT_EQ(v.naturalHeight, 240);
    const AffineTransform& t = v.preferredTransform;
    // Zeros in a and d with ones in b and c mean that the axes swap, whichever way the picture
    // turns.
    EXPECT_EQ(t.a, 0);
    EXPECT_EQ(t.d, 0);
    EXPECT_EQ(std::abs(t.b), 1);
    EXPECT_EQ(std::abs(t.c), 1);
    // The natural size stays as stored, so a caller that lays out the shown picture needs this
    // step: 320x240 becomes 240x320.
    const auto [w, h] = t.transformedBoundingSize(v.naturalWidth, v.naturalHeight);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    // ffmpeg shows this file with its stored top edge on the left: a quarter turn counter-clockwise.
    EXPECT_EQ(t.quarterTurnDegrees(), 270);
}

TEST(MediaAssetTest, QuarterTurnsOfTransforms) {
    struct Case {
        AffineTransform transform;
        std::optional<int> degrees;
    };
    // Only an unscaled, unmirrored turn by a multiple of 90 degrees has an answer. The signs of b
    // and c tell 90 from 270, and a and d must agree: both -1 is 180, but -1 and 1 is a mirror.
    // The last case is a 45 degree turn.
    for (const Case& c : {Case{{}, 0},
                          Case{{0, 1, -1, 0, 1080, 0}, 90},
                          Case{{-1, 0, 0, -1, 1920, 1080}, 180},
                          Case{{0, -1, 1, 0, 0, 1920}, 270},
                          Case{{-1, 0, 0, 1, 1920, 0}, std::nullopt},  // mirrored
                          Case{{0.5, 0, 0, 0.5, 0, 0}, std::nullopt},
                          Case{{M_SQRT1_2, M_SQRT1_2, -M_SQRT1_2, M_SQRT1_2, 0, 0}, std::nullopt}}) {
        const AffineTransform& t = c.transform;
        EXPECT_EQ(t.quarterTurnDegrees(), c.degrees) << t.a << ' ' << t.b << ' ' << t.c << ' ' << t.d;
    }
}

TEST(MediaAssetTest, FrameDurationIsTheExactStatedRate) {
    TempDir dir;
    const auto asset = MediaAsset::open(makeClipAtRate(dir, "30000/1001"));
    const MediaTrack& v = *asset.firstVideoTrack();
    // The duration must be the exact fraction. In 1/600 s steps it would be 20.02, rounded to 20,
    // which is 1/30 s and would drift away from the pictures over a long clip.
    EXPECT_EQ(v.nominalFrameDuration, MediaTime(1001, 30000)) << v.nominalFrameDuration.value;
    EXPECT_FLOAT_EQ(v.nominalFrameRate, 29.97003f);
}

TEST(MediaAssetTest, AudioOnlyHevcAndTransferTags) {
    TempDir dir;
    const auto audio = MediaAsset::open(makeAudioOnly(dir));
    EXPECT_EQ(audio.videoTrackCount(), 0);
    EXPECT_EQ(audio.audioTrackCount(), 1);
    // Without a video track the pointer is null, so callers have to test it before use.
    EXPECT_EQ(audio.firstVideoTrack(), nullptr);

    const auto hevc = MediaAsset::open(makeHevcClip(dir));
    EXPECT_EQ(fourCCString(hevc.firstVideoTrack()->mediaSubtype), "hvc1");
    EXPECT_EQ(hevc.audioTrackCount(), 0);
    EXPECT_FLOAT_EQ(hevc.firstVideoTrack()->nominalFrameRate, 25.0f);

    struct Case {
        QString tag;
        std::optional<std::string> expected;
    };
    for (const Case& c : {Case{"bt709", transfer_function::kITU_R_709_2},
                          Case{"arib-std-b67", transfer_function::kITU_R_2100_HLG},
                          Case{"smpte2084", transfer_function::kSMPTE_ST_2084_PQ}}) {
        // The tag also names the file, which keeps the three clips apart in one directory.
        const auto asset = MediaAsset::open(makeTaggedClip(dir, c.tag, c.tag.toStdString() + ".mp4"));
        EXPECT_EQ(asset.firstVideoTrack()->transferFunction, c.expected) << c.tag.toStdString();
    }
    // A clip that states no transfer function reports none; no default is filled in.
    EXPECT_EQ(MediaAsset::open(makeClip(dir)).firstVideoTrack()->transferFunction, std::nullopt);
}

TEST(MediaAssetTest, CoverArtIsNotAVideoTrack) {
    TempDir dir;
    const auto cover = dir / "cover.png";
    generateMedia(cover, {"-f", "lavfi", "-i", "color=green:size=64x64", "-frames:v", "1"});
    const auto out = dir / "song.m4a";
    // Input 1 is the picture. The attached_pic disposition marks its stream as cover art, although
    // FFmpeg still stores it as a video stream.
    generateMedia(out, {"-f", "lavfi", "-i", "sine=duration=1", "-i", QString::fromStdString(cover.string()), "-map",
                        "0:a", "-map", "1:v", "-c:a", "aac", "-c:v", "png", "-disposition:v:0", "attached_pic"});
    const auto asset = MediaAsset::open(out);
    EXPECT_EQ(asset.videoTrackCount(), 0);
    EXPECT_EQ(asset.audioTrackCount(), 1);
}

TEST(MediaAssetTest, UnreadableFilesFailWithAClearError) {
    TempDir dir;
    // Three ways to fail: a file that is not media, a path that does not exist, and a directory.
    for (const auto& path : {makeTextMov(dir), dir / "missing.mp4", dir.path()}) {
        try {
            MediaAsset::open(path);
            ADD_FAILURE() << path;
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::cannotOpen);
            // The file name must follow the words directly, as in "Cannot open missing.mp4",
            // without its directory.
            EXPECT_NE(std::string(e.what()).find("Cannot open " + path.filename().string()), std::string::npos)
                << e.what();
        }
    }
}

TEST(MediaAssetTest, LoadOpensOnThePoolAndRethrowsTheFailure) {
    TempDir dir;
    EXPECT_EQ(test::await(MediaAsset::load(makeClip(dir))).videoTrackCount(), 1);
    try {
        // The exception crosses from the pool to the waiting thread with its type intact, so the
        // same catch works as for open.
        test::await(MediaAsset::load(makeTextMov(dir)));
        ADD_FAILURE() << "opened";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaError::Kind::cannotOpen);
    }
}

// The header-only test agrees with what open() lists, also for a container that states no header (MPEG-TS),
// whose streams only its packets reveal.
TEST(MediaAssetTest, HasVideoOrAudioTrackAgreesWithTheTracksOpenLists) {
    TempDir dir;
    const auto ts = dir / "clip.ts";
    generateMedia(ts, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p"});
    // The only stream is a cover picture, so the file opens as media but has no track that counts.
    const auto coverOnly = dir / "cover.mp4";
    generateMedia(coverOnly, {"-f", "lavfi", "-i", "color=green:size=64x64", "-frames:v", "1", "-c:v", "mjpeg",
                              "-disposition:v:0", "attached_pic"});
    struct Case {
        std::filesystem::path file;
        bool expected;
    };
    // Files that make open throw give a plain false here, so a caller needs no try block for them.
    for (const Case& c : {Case{makeClip(dir), true}, Case{makeAudioOnly(dir), true}, Case{ts, true},
                          Case{coverOnly, false}, Case{makeTextMov(dir), false}, Case{dir / "missing.mp4", false},
                          Case{dir.path(), false}}) {
        EXPECT_EQ(MediaAsset::hasVideoOrAudioTrack(c.file), c.expected) << c.file;
    }
}
