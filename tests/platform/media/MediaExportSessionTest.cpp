#include "platform/media/MediaExportSession.h"

#include "platform/media/FrameGrabber.h"
#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaAsset.h"
#include "support/CardFixtures.h"
#include "support/MediaFixtures.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

std::string probe(const fs::path& file, const QString& entries, const QString& stream = {}) {
    return probeValue(file, entries, stream);
}

// Every decoded sample of the file's audio track `track` (counted from 0), as 32-bit integers.
std::string decodedSamples(const fs::path& file, int track) {
    const auto raw = file.parent_path() / (".samples-" + file.filename().string() + "-" + std::to_string(track));
    generateMedia(raw, {"-i", QString::fromStdString(file.string()), "-map", QString("0:a:%1").arg(track), "-f", "s32le"});
    std::string bytes = readFile(raw);
    fs::remove(raw);
    return bytes;
}

// The MD5 of every picture the file shows, decoded, in order.
QStringList decodedPictures(const fs::path& file) {
    const auto list = file.parent_path() / (".pictures-" + file.filename().string());
    generateMedia(list, {"-i", QString::fromStdString(file.string()), "-map", "0:v", "-f", "framemd5"});
    QStringList md5s;
    for (const QString& line : QString::fromStdString(readFile(list)).split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty()) md5s << line.section(',', -1).trimmed();
    fs::remove(list);
    return md5s;
}

// The MD5 of every video packet, in decoding order.
QStringList videoPackets(const fs::path& file) {
    QString out;
    EXPECT_EQ(runProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_data_hash", "MD5", "-show_entries",
                                     "packet=data_hash", "-of", "csv=p=0", QString::fromStdString(file.string())},
                         &out),
              0);
    return out.trimmed().split('\n');
}

// Each stream's codec, codec tag and (sound) channels, in the file's order: "h264/avc1", "alac/alac/1",
// "unknown/tmcd".
QStringList streamsOf(const fs::path& file) {
    QString out;
    EXPECT_EQ(runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_tag_string,channels",
                                     "-of", "compact=p=0:nk=1:s=/", QString::fromStdString(file.string())},
                         &out),
              0);
    return out.trimmed().split('\n');
}

// The first audio stream's codec, codec tag, channels, layout and bits a sample: "alac/alac/6/5.1/24",
// "aac/mp4a/6/5.1/N\/A".
std::string audioOf(const fs::path& file) {
    QString out;
    EXPECT_EQ(runProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "stream=codec_name,codec_tag_string,channels,channel_layout,bits_per_raw_sample",
                                     "-of", "compact=p=0:nk=1:s=/", QString::fromStdString(file.string())},
                         &out),
              0);
    return out.trimmed().toStdString();
}

MediaTimeRange range(double in, double out) {
    return {MediaTime::fromSeconds(in), MediaTime::fromSeconds(out - in)};
}

void exportTo(const fs::path& source, const fs::path& out, ExportPreset preset,
              std::optional<MediaTimeRange> r = std::nullopt, FrameFilter filter = {}) {
    MediaExportSession session(source, preset);
    session.setOutputPath(out);
    session.setTimeRange(r);
    session.setPictureRecipe(PictureRecipe::graded(std::move(filter)));
    session.run();
    EXPECT_EQ(session.progress(), 1.0f);
}

}  // namespace

TEST(MediaExportSessionTest, PassthroughTrimPresentsExactlyTheRange) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 3.0);
    const auto out = dir / "trim.mp4";
    exportTo(clip, out, ExportPreset::passthrough, range(1.5, 2.5));

    const auto asset = MediaAsset::open(out);
    EXPECT_NEAR(asset.duration().seconds(), 1.0, 1.0 / 30 + 1e-6);
    EXPECT_NEAR(std::stod(probe(out, "format=duration")), 1.0, 1.0 / 30 + 0.025);  // AAC frames are 21 ms
    EXPECT_EQ(fourCCString(asset.firstVideoTrack()->mediaSubtype), "avc1");
    EXPECT_EQ(fourCCString(asset.firstAudioTrack()->mediaSubtype), "aac ");
    EXPECT_EQ(probe(out, "stream=codec_name", "v"), "h264");
    EXPECT_NEAR(std::stod(probe(out, "frame=pts_time", "v")), 0.0, 1e-6);

    // The first picture shown is the source's picture at the in point, not the keyframe before it.
    FrameGrabber source(clip), trimmed(out);
    const QImage first = trimmed.imageAt(MediaTime::zero());
    EXPECT_LT(meanDifference(first, source.imageAt(MediaTime::fromSeconds(1.5))), 2.0);
    EXPECT_GT(meanDifference(first, source.imageAt(MediaTime::fromSeconds(1.0))), 2.0);

    bool sawTitle = false;
    for (const auto& item : asset.metadata()) sawTitle |= item.key == "title" && item.stringValue == "Test Clip";
    EXPECT_TRUE(sawTitle);
    EXPECT_EQ(probe(out, "format_tags=creation_time"), "2024-05-06T07:08:09.000000Z");
}

// A trim that ends on B-frames keeps the later picture they are predicted from, and shows neither it nor anything
// else past the out point.
TEST(MediaExportSessionTest, PassthroughTrimOfBFramesPresentsEveryFrameOfTheRange) {
    constexpr double frame = 1.0 / 25;
    for (const QString encoder : {"libx264", "libx265"}) {
        SCOPED_TRACE(encoder.toStdString());
        TempDir dir;
        const auto clip = makeBFrameClip(dir, encoder);
        // Frames 13 to 30: frame 13 lies far from the keyframe; frames 29 and 30 are B-frames that refer to the
        // P-frame 32, past the out point.
        const double in = 13 * frame, out = 31 * frame;
        const auto trim = dir / "trim.mp4";
        exportTo(clip, trim, ExportPreset::passthrough, range(in, out));

        QString shown;
        ASSERT_EQ(runProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time",
                                         "-of", "csv=p=0", QString::fromStdString(trim.string())},
                             &shown),
                  0);
        const QStringList times = shown.trimmed().split('\n');
        ASSERT_EQ(times.size(), 18) << shown.toStdString();
        EXPECT_NEAR(times.front().toDouble(), 0.0, 1e-6);
        EXPECT_NEAR(times.back().toDouble(), 17 * frame, 1e-6);
        EXPECT_NEAR(std::stod(probe(trim, "format=duration")), out - in, frame / 2);
        EXPECT_NEAR(MediaAsset::open(trim).duration().seconds(), out - in, frame / 2);

        FrameGrabber source(clip), trimmed(trim);
        const struct {
            double at, sourceAt;
        } pictures[]{{0, in}, {16 * frame, 29 * frame}, {17 * frame, 30 * frame}};
        for (const auto& p : pictures) {
            const QImage picture = trimmed.imageAt(MediaTime::fromSeconds(p.at));
            EXPECT_LT(meanDifference(picture, source.imageAt(MediaTime::fromSeconds(p.sourceAt))), 2.0) << p.at;
            for (double neighbour : {p.sourceAt - frame, p.sourceAt + frame})
                EXPECT_GT(meanDifference(picture, source.imageAt(MediaTime::fromSeconds(neighbour))), 10.0) << p.at;
        }
    }
}

TEST(MediaExportSessionTest, RotationSurvivesPassthroughAndTranscode) {
    TempDir dir;
    const auto rotated = makeRotatedClip(dir);
    const auto expected = MediaAsset::open(rotated).firstVideoTrack()->preferredTransform;
    for (auto preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
        const auto out = dir / ("rot-" + std::string(exportPresetName(preset)) + ".mp4");
        exportTo(rotated, out, preset);
        const auto asset = MediaAsset::open(out);
        const MediaTrack& track = *asset.firstVideoTrack();
        EXPECT_EQ(track.preferredTransform, expected);
        EXPECT_EQ(track.naturalWidth, 320);
    }
}

TEST(MediaExportSessionTest, HighestQualityReencodesToH264HighAndAac) {
    TempDir dir;
    const auto hevc = makeHevcClip(dir);
    const auto out = dir / "hq.mp4";
    exportTo(makeClip(dir), out, ExportPreset::highestQuality, range(0.4, 1.4));
    const auto asset = MediaAsset::open(out);
    EXPECT_EQ(fourCCString(asset.firstVideoTrack()->mediaSubtype), "avc1");
    EXPECT_EQ(fourCCString(asset.firstAudioTrack()->mediaSubtype), "aac ");
    EXPECT_EQ(asset.firstVideoTrack()->naturalWidth, 320);
    EXPECT_EQ(probe(out, "stream=profile", "v"), "High");
    EXPECT_NEAR(asset.duration().seconds(), 1.0, 1.0 / 30 + 0.025);
    EXPECT_NEAR(std::stod(probe(out, "stream=duration", "v")), 1.0, 1.0 / 30 + 1e-3);

    const auto fromHevc = dir / "from-hevc.mp4";
    exportTo(hevc, fromHevc, ExportPreset::hd1920x1080);
    EXPECT_EQ(probe(fromHevc, "stream=codec_name", "v"), "h264");
    EXPECT_EQ(probe(fromHevc, "stream=width", "v"), "320");  // never enlarged
}

TEST(MediaExportSessionTest, HdSizeFitsInsideKeepingAspect) {
    struct Case {
        int w, h, ew, eh;
    };
    for (const Case& c : {Case{3840, 2160, 1920, 1080}, Case{1080, 1920, 608, 1080}, Case{4096, 2160, 1920, 1012},
                          Case{1280, 720, 1280, 720}, Case{2048, 858, 1920, 804}}) {
        EXPECT_EQ(exportOutputSize(ExportPreset::hd1920x1080, c.w, c.h), std::pair(c.ew, c.eh)) << c.w << "x" << c.h;
    }
    EXPECT_EQ(exportOutputSize(ExportPreset::highestQuality, 3840, 2160), std::pair(3840, 2160));

    TempDir dir;
    const auto big = dir / "wide.mp4";
    generateMedia(big, {"-f", "lavfi", "-i", "testsrc2=size=2400x1000:rate=10:duration=0.5", "-c:v", "libx264",
                        "-preset", "ultrafast"});
    const auto out = dir / "hd.mp4";
    exportTo(big, out, ExportPreset::hd1920x1080);
    EXPECT_EQ(probe(out, "stream=width", "v"), "1920");
    EXPECT_EQ(probe(out, "stream=height", "v"), "800");
}

TEST(MediaExportSessionTest, FilterSeesPackedRgbInOrderAndChangesThePicture) {
    TempDir dir;
    const auto out = dir / "graded.mp4";
    std::vector<double> times;
    exportTo(makeClip(dir), out, ExportPreset::highestQuality, range(0, 0.5), [&](VideoFrame& f) {
        EXPECT_EQ(f.format, VideoFrame::Format::rgba8);
        EXPECT_EQ(f.width, 320);
        times.push_back(f.time.seconds());
        for (int y = 0; y < f.height; ++y) std::fill_n(f.data + y * f.bytesPerLine, f.width * 4, uint8_t(255));
    });
    ASSERT_EQ(times.size(), 15u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    const QImage picture = FrameGrabber(out).imageAt(MediaTime::fromSeconds(0.2));
    EXPECT_GT(qRed(picture.pixel(160, 120)), 245);
    EXPECT_GT(qBlue(picture.pixel(10, 10)), 245);
}

// Pictures MP4 cannot hold, and sound that ALAC cannot keep sample for sample (floating point, 32 bits), refuse a
// pass-through and say which export writes such a clip.
TEST(MediaExportSessionTest, StreamsMp4CannotCarryFailBeforeWriting) {
    struct Case {
        std::string name;
        QStringList codec;
        std::string fourCC, text;
    };
    const Case cases[]{
        {"prores.mov", {"-c:v", "prores_ks", "-profile:v", "2", "-s", "160x120", "-c:a", "pcm_s24le"}, "apcn",
         "The prores video of prores.mov cannot be carried in an MP4 file without re-encoding. Export Processed "
         "(Accurate transcode in a hand-off) writes such a clip."},
        {"A001.MXF", {"-c:v", "dnxhd", "-b:v", "36M", "-pix_fmt", "yuv422p", "-s", "1920x1080", "-c:a", "pcm_s24le"},
         "AVdn",
         "The dnxhd video of A001.MXF cannot be carried in an MP4 file without re-encoding. Export Processed "
         "(Accurate transcode in a hand-off) writes such a clip."},
        {"float.mov", {"-c:v", "libx264", "-s", "160x120", "-c:a", "pcm_f32le"}, "avc1",
         "The pcm_f32le audio of float.mov cannot be carried in an MP4 file without re-encoding. Export Processed "
         "(Accurate transcode in a hand-off) writes such a clip."},
        {"int32.mov", {"-c:v", "libx264", "-s", "160x120", "-c:a", "pcm_s32le"}, "avc1",
         "The pcm_s32le audio of int32.mov cannot be carried in an MP4 file without re-encoding. Export Processed "
         "(Accurate transcode in a hand-off) writes such a clip."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto source = dir / c.name;
        generateMedia(source, QStringList{"-f", "lavfi", "-i", "testsrc2=rate=25:duration=0.2", "-f", "lavfi", "-i",
                                          "anoisesrc=d=0.2:r=48000"}
                                  << c.codec);
        EXPECT_EQ(fourCCString(MediaAsset::open(source).firstVideoTrack()->mediaSubtype), c.fourCC);
        const auto out = dir / "out.mp4";
        try {
            exportTo(source, out, ExportPreset::passthrough);
            ADD_FAILURE();
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::unsupportedStream);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_FALSE(fs::exists(out));
        exportTo(source, out, ExportPreset::highestQuality);  // re-encoding carries it
        EXPECT_EQ(streamsOf(out).mid(0, 2), (QStringList{"h264/avc1", "aac/mp4a/1"}));
    }
}

// Cameras record linear PCM, which this MP4 writer cannot hold: a pass-through keeps every picture packet as it
// is and writes the sound as ALAC, which decodes to exactly the source's samples of the range.
TEST(MediaExportSessionTest, PassthroughOfPcmKeepsPicturePacketsAndEverySample) {
    struct Case {
        std::string name;
        QString codec;
        int bits;
        bool mp4Framing;  // MXF frames H.264 with start codes, which MP4 writes as lengths
    };
    for (const Case& c : {Case{"C0001.MP4", "pcm_s24le", 24, true}, Case{"clip.mov", "pcm_s16le", 16, true},
                          Case{"A001.MXF", "pcm_s24le", 24, false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto source = makeCardClip(dir, c.name, {.audioCodec = c.codec});
        const auto out = dir / "sub.mp4";
        exportTo(source, out, ExportPreset::passthrough, range(0.52, 1.52));

        EXPECT_EQ(streamsOf(out).mid(0, 2), (QStringList{"h264/avc1", "alac/alac/1"}));
        EXPECT_EQ(probe(out, "stream=bits_per_raw_sample", "a"), std::to_string(c.bits));
        // The keyframe at 0 s up to the last picture before 1.52 s, unchanged; the pictures 0.52 s to 1.52 s shown.
        if (c.mp4Framing) {
            EXPECT_EQ(videoPackets(out), videoPackets(source).mid(0, 38));
        }
        EXPECT_EQ(decodedPictures(out), decodedPictures(source).mid(13, 25));

        const std::string samples = decodedSamples(out, 0);
        EXPECT_EQ(samples.size(), 48000u * 4);
        EXPECT_TRUE(samples == decodedSamples(source, 0).substr(24960 * 4, 48000 * 4));
        EXPECT_NEAR(MediaAsset::open(out).duration().seconds(), 1.0, 1e-3);
    }
}

// Multichannel PCM in the layouts cameras and recorders write, and eight or seven channels whose layout MXF does not
// state. ALAC states one layout for each count: a pass-through carries every channel's samples exactly, each on its
// own speaker (a side surround on the back one where ALAC's layout has no side), in the order of ALAC's layout; where
// that layout would put a channel on another speaker, it refuses and names Export Processed. AAC states more layouts:
// re-encoding keeps each channel's speaker too, or mixes to one AAC states and says so.
TEST(MediaExportSessionTest, EveryChannelIsStatedOnItsOwnSpeakerOrTheExportSaysWhatItDid) {
    struct Case {
        std::string name;
        QString layout;
        int channels;
        std::string alac;       // the layout ALAC states; empty: refused
        std::vector<int> from;  // the source channel each ALAC channel carries; empty: in their order
        std::string aac;        // the layout AAC states
        bool mixed;             // AAC mixed the sound to that layout
    };
    const Case cases[]{
        {"stereo.mov", "stereo", 2, "stereo", {}, "stereo", false},
        // A stereo pair matrixed for surround plays on the front pair like any other.
        {"matrix.mov", "downmix", 2, "stereo", {}, "stereo", false},
        {"lfe.mov", "2.1", 3, "", {}, "2.1", false},
        {"front.mov", "3.0", 3, "3.0", {}, "3.0", false},
        {"quad.mov", "quad", 4, "", {}, "quad", false},
        {"four.mov", "4.0", 4, "4.0", {}, "4.0", false},
        {"fourone.mov", "4.1", 5, "", {}, "5.1", true},
        {"sidefive.mov", "5.0(side)", 5, "5.0", {}, "5.0", false},
        {"five.mov", "5.1", 6, "5.1", {}, "5.1", false},
        {"side.mov", "5.1(side)", 6, "5.1", {}, "5.1", false},
        {"six.mov", "6.0", 6, "", {}, "5.1", true},
        {"hex.mov", "hexagonal", 6, "", {}, "5.1", true},
        // 6.1 is FL FR FC LFE BC SL SR; ALAC's seven channels are FL FR FC LFE BL BR BC.
        {"sixone.mov", "6.1", 7, "6.1(back)", {0, 1, 2, 3, 5, 6, 4}, "7.1", true},
        {"seven.mov", "7.1", 8, "", {}, "7.1", false},
        {"wide.mov", "7.1(wide)", 8, "7.1(wide)", {}, "7.1", true},
        {"A001.MXF", "8c", 8, "7.1(wide)", {}, "7.1", false},
        {"A002.MXF", "7c", 7, "6.1(back)", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.layout.toStdString());
        TempDir dir;
        // White noise of its own in every channel, so that channels in another order would differ.
        QStringList noise;
        for (int k = 0; k < c.channels; ++k) noise << QString("0.3*(2*random(%1)-1)").arg(k);
        const auto source = dir / c.name;
        generateMedia(source,
                      {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-guess_layout_max", "0", "-f",
                       "lavfi", "-i", QString("aevalsrc=exprs='%1':c=%2:s=48000:d=2").arg(noise.join('|'), c.layout),
                       "-c:v", "libx264", "-preset", "veryfast", "-c:a", "pcm_s24le"});
        if (!c.name.ends_with(".MXF")) {
            ASSERT_EQ(probe(source, "stream=channel_layout", "a"), c.layout.toStdString());
        }
        const auto out = dir / "sub.mp4";
        if (c.alac.empty()) {
            try {
                exportTo(source, out, ExportPreset::passthrough, range(0.52, 1.52));
                ADD_FAILURE() << "passed";
            } catch (const MediaError& e) {
                EXPECT_EQ(e.kind(), MediaError::Kind::unsupportedStream);
                EXPECT_EQ(std::string(e.what()), "The pcm_s24le audio of " + c.name +
                                                     " cannot be carried in an MP4 file without re-encoding. Export "
                                                     "Processed (Accurate transcode in a hand-off) writes such a clip.");
            }
            EXPECT_FALSE(fs::exists(out));
        } else {
            exportTo(source, out, ExportPreset::passthrough, range(0.52, 1.52));
            EXPECT_EQ(audioOf(out), "alac/alac/" + std::to_string(c.channels) + "/" + c.alac + "/24");
            const std::size_t frameBytes = 4u * c.channels;
            const std::string samples = decodedSamples(out, 0);
            const std::string expected = decodedSamples(source, 0).substr(24960 * frameBytes, 48000 * frameBytes);
            ASSERT_EQ(samples.size(), 48000u * frameBytes);
            // Each ALAC channel holds the very samples of the source channel it carries.
            for (int k = 0; k < c.channels; ++k) {
                const auto from = static_cast<std::size_t>(c.from.empty() ? k : c.from[static_cast<std::size_t>(k)]);
                bool same = true;
                for (std::size_t at = 0; at < 48000 && same; ++at)
                    same = samples.compare(at * frameBytes + 4u * k, 4, expected, at * frameBytes + 4u * from, 4) == 0;
                EXPECT_TRUE(same) << "channel " << k;
            }
        }

        MediaExportSession processed(source, ExportPreset::highestQuality);
        const auto aac = dir / "processed.mp4";
        processed.setOutputPath(aac);
        processed.setTimeRange(range(0.52, 1.52));
        processed.run();
        // Seven channels without speakers: AAC names no layout of seven, and there are no speakers to lose.
        const int channels = c.mixed ? (c.aac == "5.1" ? 6 : 8) : c.channels;
        EXPECT_EQ(audioOf(aac), "aac/mp4a/" + std::to_string(channels) + "/" + (c.aac.empty() ? "unknown" : c.aac) +
                                    "/N\\/A");
        std::vector<std::string> said;
        if (c.mixed)
            said.push_back("The " + c.layout.toStdString() + " sound of " + c.name + " was mixed to " + c.aac +
                           ": AAC cannot name its layout.");
        EXPECT_EQ(processed.notes(), said);
    }
}

// A lavalier and a shotgun microphone on tracks of their own stay apart, in both modes.
TEST(MediaExportSessionTest, EveryAudioTrackIsKeptAsItsOwnTrack) {
    TempDir dir;
    const auto source = makeCardClip(dir, "C0002.MOV", {.tracks = 4});
    const QStringList alac(4, "alac/alac/1"), aac(4, "aac/mp4a/1");

    const auto original = dir / "original.mp4";
    exportTo(source, original, ExportPreset::passthrough, range(0.52, 1.52));
    EXPECT_EQ(streamsOf(original), QStringList{"h264/avc1"} + alac);
    for (int track = 0; track < 4; ++track)
        EXPECT_TRUE(decodedSamples(original, track) == decodedSamples(source, track).substr(24960 * 4, 48000 * 4))
            << track;

    for (auto preset : {ExportPreset::highestQuality, ExportPreset::hd1920x1080}) {
        const auto out = dir / ("processed-" + std::string(exportPresetName(preset)) + ".mp4");
        exportTo(source, out, preset, range(0.52, 1.52));
        EXPECT_EQ(streamsOf(out), QStringList{"h264/avc1"} + aac) << exportPresetName(preset);
        for (int track = 0; track < 4; ++track)
            EXPECT_NEAR(decodedSamples(out, track).size() / 4.0, 48000, 1024) << track;
    }

    // A caller that asks for the first track gets that one alone.
    const auto first = dir / "first.mp4";
    MediaExportSession session(source, ExportPreset::highestQuality);
    session.setOutputPath(first);
    TranscodeEncoding encoding;
    encoding.everyAudioTrack = false;
    session.setEncoding(encoding);
    session.run();
    EXPECT_EQ(streamsOf(first), (QStringList{"h264/avc1", "aac/mp4a/1"}));
}

// A grade writes Rec.709 pictures, so its output says so; an ungraded re-encode shows the source's picture and
// keeps the source's colour tags.
TEST(MediaExportSessionTest, ColourTagsSayWhatThePictureIs) {
    TempDir dir;
    const auto hlg = makeHlgClip(dir);
    const auto graded = dir / "graded.mp4", plain = dir / "plain.mp4";
    exportTo(hlg, graded, ExportPreset::highestQuality, std::nullopt, [](VideoFrame&) {});
    exportTo(hlg, plain, ExportPreset::hd1920x1080);
    const auto colours = [](const fs::path& file) {
        return probe(file, "stream=color_primaries", "v") + " " + probe(file, "stream=color_transfer", "v") + " " +
               probe(file, "stream=color_space", "v");
    };
    EXPECT_EQ(colours(graded), "bt709 bt709 bt709");
    EXPECT_EQ(colours(plain), "bt2020 arib-std-b67 bt2020nc");
    // Written with the matrix it is tagged with: both decode to the source's picture.
    // Averaged over blocks of 8×8 pixels, so that the chroma of 4:2:0 at the pattern's edges counts for little.
    const auto blocks = [](const fs::path& file) {
        return FrameGrabber(file).imageAt(MediaTime::fromSeconds(0.5)).scaled(20, 15, Qt::IgnoreAspectRatio,
                                                                              Qt::SmoothTransformation);
    };
    for (const auto& out : {graded, plain}) EXPECT_LT(meanDifference(blocks(out), blocks(hlg)), 2.0) << out;
}

// A trim's timecode names its own first picture; a whole clip keeps the source's. The MP4 carries it in a
// timecode track.
TEST(MediaExportSessionTest, TrimsCarryTheTimecodeMovedByTheirInPoint) {
    struct Case {
        std::string name;
        CardClip shape;
        ExportPreset preset;
        std::optional<MediaTimeRange> range;
        std::string expected;
    };
    const CardClip tc25{.timecode = "10:00:00:00"};
    const CardClip dropFrame{.audioCodec = "pcm_s16le", .timecode = "10:00:00;00", .rate = "30000/1001", .seconds = 61};
    const CardClip mxf{.timecode = "01:00:00:00"};
    const double frame2997 = 1001.0 / 30000;
    const Case cases[]{
        {"C0001.MOV", tc25, ExportPreset::passthrough, range(0.52, 1.52), "10:00:00:13"},
        {"C0001.MOV", tc25, ExportPreset::highestQuality, range(0.52, 1.52), "10:00:00:13"},
        {"C0001.MOV", tc25, ExportPreset::passthrough, std::nullopt, "10:00:00:00"},
        {"C0001.MOV", tc25, ExportPreset::hd1920x1080, std::nullopt, "10:00:00:00"},
        {"A001.MXF", mxf, ExportPreset::passthrough, range(0.52, 1.52), "01:00:00:13"},
        {"A001.MXF", mxf, ExportPreset::highestQuality, range(1.2, 1.5), "01:00:01:05"},
        // Drop-frame: the labels ;00 and ;01 of minute 1 are skipped, so picture 1800 is 10:01:00;02.
        {"C0002.MOV", dropFrame, ExportPreset::passthrough, range(1800 * frame2997, 1830 * frame2997), "10:01:00;02"},
        // In points are kept in 1/600 s steps: 261/600 s is the first step that shows picture 13.
        {"C0002.MOV", dropFrame, ExportPreset::highestQuality, range(261.0 / 600, 30 * frame2997), "10:00:00;13"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::string(exportPresetName(c.preset)) + " " + c.expected);
        const auto source = fs::exists(dir / c.name) ? dir / c.name : makeCardClip(dir, c.name, c.shape);
        const auto out = dir / "out.mp4";
        exportTo(source, out, c.preset, c.range);
        EXPECT_EQ(probe(out, "stream=codec_tag_string", "d"), "tmcd");
        EXPECT_EQ(probe(out, "stream_tags=timecode", "d"), c.expected);
        EXPECT_EQ(probe(out, "stream_tags=timecode", "v"), c.expected);
        // The timecode runs as long as the picture shown, not over the pictures a pass-through writes before it.
        EXPECT_NEAR(std::stod(probe(out, "stream=duration", "d")), std::stod(probe(out, "stream=duration", "v")), 1e-3);
    }
}

// A 23.976 clip tagged with a drop-frame label, which no timecode at that rate can be: every trim, in both modes and
// the HD copy, carries it counted at 24 without dropping, moved by its in point; the whole clip carries it as it is.
TEST(MediaExportSessionTest, ADropFrameTagAt23976IsCarriedCountedAt24) {
    TempDir dir;
    struct Source {
        std::string name;
        QStringList format;
    };
    const Source sources[]{
        {"C0003.MOV", {"-c:a", "pcm_s24le", "-movflags", "use_metadata_tags"}},  // the container's own tag
        {"C0004.MKV", {"-c:a", "pcm_s24le"}},
    };
    // In points are kept in 1/600 s steps: the first step that shows picture k.
    const auto at = [](int k) { return std::ceil(k * 1001.0 / 24000 * 600) / 600; };
    for (const Source& s : sources) {
        const auto source = dir / s.name;
        generateMedia(source, QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=24000/1001:duration=2", "-f",
                                          "lavfi", "-i", "anoisesrc=d=2:r=48000", "-c:v", "libx264", "-preset",
                                          "veryfast", "-metadata", "timecode=01:00:00;00"}
                                  << s.format);
        ASSERT_EQ(probe(source, "format_tags=timecode"), "01:00:00;00") << s.name;
        struct Case {
            ExportPreset preset;
            std::optional<MediaTimeRange> range;
            std::string expected;
        };
        const Case cases[]{
            {ExportPreset::passthrough, range(at(13), at(37)), "01:00:00:13"},
            {ExportPreset::highestQuality, range(at(30), at(40)), "01:00:01:06"},
            {ExportPreset::hd1920x1080, range(at(25), at(30)), "01:00:01:01"},
            {ExportPreset::passthrough, std::nullopt, "01:00:00:00"},
            {ExportPreset::highestQuality, std::nullopt, "01:00:00:00"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(s.name + " " + std::string(exportPresetName(c.preset)) + " " + c.expected);
            const auto out = dir / "out.mp4";
            exportTo(source, out, c.preset, c.range);
            EXPECT_EQ(probe(out, "stream=codec_tag_string", "d"), "tmcd");
            EXPECT_EQ(probe(out, "stream_tags=timecode", "v"), c.expected);
        }
    }
}

TEST(MediaExportSessionTest, CancellationAndBadRangesLeaveNoFile) {
    TempDir dir;
    const auto clip = makeClip(dir);
    const auto out = dir / "out.mp4";
    for (auto preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
        MediaExportSession session(clip, preset);
        session.setOutputPath(out);
        session.setPictureRecipe(PictureRecipe::graded([&](VideoFrame&) { session.cancel(); }));
        if (preset == ExportPreset::passthrough) session.cancel();
        EXPECT_THROW(session.run(), TaskCancelled);
        EXPECT_FALSE(fs::exists(out));
    }
    MediaExportSession late(clip, ExportPreset::passthrough);
    late.setOutputPath(out);
    late.setTimeRange(range(5, 6));
    EXPECT_THROW(late.run(), MediaError);
    EXPECT_FALSE(fs::exists(out));
    const auto text = makeTextMov(dir);
    EXPECT_THROW({ MediaExportSession s(text, ExportPreset::passthrough); }, MediaError);
}

TEST(MediaExportSessionTest, AudioOnlyExports) {
    TempDir dir;
    const auto out = dir / "tone.mp4";
    exportTo(makeAudioOnly(dir), out, ExportPreset::highestQuality, range(0.5, 1.5));
    const auto asset = MediaAsset::open(out);
    EXPECT_EQ(asset.videoTrackCount(), 0);
    EXPECT_EQ(asset.audioTrackCount(), 1);
    EXPECT_NEAR(asset.duration().seconds(), 1.0, 0.03);
}
