#include "platform/media/MediaExportSession.h"

#include "platform/media/FrameGrabber.h"
#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaAsset.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// One value that ffprobe reports for the first stream of a type ("v" or "a"), or for the format.
std::string probe(const fs::path& file, const QString& entries, const QString& stream = {}) {
    QStringList args{"-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1"};
    if (!stream.isEmpty()) args << "-select_streams" << stream;
    args << QString::fromStdString(file.string());
    QString out;
    EXPECT_EQ(runProgram("ffprobe", args, &out), 0) << out.toStdString();
    return out.trimmed().section('\n', 0, 0).toStdString();
}

double meanDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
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

TEST(MediaExportSessionTest, StreamsMp4CannotCarryFailBeforeWriting) {
    TempDir dir;
    const auto prores = dir / "prores.mov";
    generateMedia(prores, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.5", "-c:v", "prores_ks",
                           "-profile:v", "2"});
    EXPECT_EQ(fourCCString(MediaAsset::open(prores).firstVideoTrack()->mediaSubtype), "apcn");
    const auto out = dir / "out.mp4";
    try {
        exportTo(prores, out, ExportPreset::passthrough);
        ADD_FAILURE();
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaError::Kind::unsupportedStream);
        EXPECT_EQ(std::string(e.what()), "The prores video of prores.mov cannot be carried in an MP4 file without re-encoding.");
    }
    EXPECT_FALSE(fs::exists(out));
    exportTo(prores, out, ExportPreset::highestQuality);  // re-encoding carries it
    EXPECT_EQ(probe(out, "stream=codec_name", "v"), "h264");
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
