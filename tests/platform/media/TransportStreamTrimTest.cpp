// Trims of transport streams (.MTS, .ts), which have no index: a backward seek lands after the keyframe, and a
// trim that trusted it started at the next keyframe, up to a whole group of pictures late.
#include "platform/media/MediaExportSession.h"
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(TransportStreamTrimTest, ATrimStartsWithThePictureAtItsInPointInBothModes) {
    TempDir dir;
    // Keyframes at pictures 0, 12, 24, 36, …; the sound begins 0.485 s before the picture.
    const fs::path card = makeInterlacedClip(dir, "00001.MTS", true);
    for (const int in : {13, 30, 47}) {
        for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
            SCOPED_TRACE("in at picture " + std::to_string(in) + ", " + std::string(exportPresetName(preset)));
            const fs::path out = dir / ("trim-" + std::to_string(in) + "-" + std::string(exportPresetName(preset)) + ".mp4");
            MediaExportSession session(card, preset);
            session.setOutputPath(out);
            session.setTimeRange(MediaTimeRange{MediaTime(in, 25), MediaTime(10, 25)});
            session.run();

            const std::vector<QImage> pictures = decodedPictures(out, 320, 240);
            ASSERT_EQ(pictures.size(), 10u);
            // Passed through, the pictures keep their fields; re-encoded, they are whole.
            const int first = preset == ExportPreset::passthrough ? topFieldNumber(pictures.front())
                                                                  : wholePictureNumber(pictures.front()).value_or(-1);
            EXPECT_EQ(first, in % 25);
            EXPECT_NEAR(std::stod(probeValue(out, "stream=start_time", "v")), 0.0, 1e-3);
        }
    }
}

namespace {

// The numbers of the pictures an export of `source` from picture `in` to picture `out` (at 25 a second, as the
// export wrapper hands a stored range over) shows.
std::vector<int> trimmed(const fs::path& source, ExportPreset preset, double in, double out, const fs::path& file) {
    MediaExportSession session(source, preset);
    session.setOutputPath(file);
    session.setTimeRange(MediaTimeRange{MediaTime::fromSeconds(in, 600), MediaTime::fromSeconds(out - in, 600)});
    session.run();
    return pictureNumbers(file);
}

// When the first keyframe of the file's picture comes, in seconds from the start of its stream (its first packet).
double firstKeyframeSeconds(const fs::path& file) {
    QString out;
    EXPECT_EQ(runProgram("ffprobe",
                         {"-v", "quiet", "-select_streams", "v", "-show_entries", "packet=pts_time,flags", "-of",
                          "csv=p=0", QString::fromStdString(file.string())},
                         &out),
              0);
    const QStringList packets = out.split('\n', Qt::SkipEmptyParts);
    for (const QString& packet : packets)
        if (packet.section(',', 1, 1).startsWith('K'))
            return packet.section(',', 0, 0).toDouble() - packets.front().section(',', 0, 0).toDouble();
    return -1;
}

std::vector<int> picturesFrom(int first, int end) {
    std::vector<int> numbers;
    for (int n = first; n < end; ++n) numbers.push_back(n);
    return numbers;
}

}  // namespace

// With B-frames a keyframe is decoded before it is shown, and a transport stream is sought by decoding time: a seek
// to the first group's pictures landed past its keyframe, and one into the last group met the end of the file
// without a keyframe. Every trim holds exactly its range's pictures, first and last those the decoder shows there,
// in the first group, the last (out at the clip's end) and between, in a transport stream as in MP4, MOV and MXF.
TEST(TransportStreamTrimTest, TrimsInTheFirstAndLastGroupOfPicturesHoldExactlyTheirRange) {
    TempDir dir;
    struct Shape {
        const char* name;
        NumberedStream stream;
        std::vector<std::pair<int, int>> ranges;  // pictures [in, out); 75 is the clip's end
    };
    const Shape shapes[]{
        // Keyframes at pictures 0, 12, …, 72.
        {"00001.MTS", {.gop = 12}, {{0, 5}, {3, 8}, {8, 13}, {30, 40}, {60, 75}, {73, 75}}},
        {"00002.MTS", {.gop = 25, .audioCodec = "aac"}, {{5, 10}, {24, 29}, {50, 75}, {62, 70}, {74, 75}}},
        {"00003.MTS", {.gop = 12, .interlaced = true}, {{0, 4}, {70, 75}}},
        // The same pictures in containers with an index stay right.
        {"C0004.MP4", {.gop = 25, .audioCodec = "aac"}, {{0, 5}, {24, 29}, {62, 70}, {70, 75}}},
        {"C0005.MOV", {.gop = 12}, {{3, 8}, {73, 75}}},
        {"A001.MXF", {.gop = 12}, {{0, 5}, {30, 40}, {60, 75}}},
    };
    for (const Shape& shape : shapes) {
        const fs::path source = makeNumberedStream(dir, shape.name, shape.stream);
        // Really B-frames: the keyframe is decoded before it is shown.
        if (!std::string(shape.name).ends_with(".MXF")) {
            ASSERT_NE(probeValue(source, "packet=pts", "v"), probeValue(source, "packet=dts", "v")) << shape.name;
        }
        const std::vector<int> decoded = pictureNumbers(source);
        ASSERT_EQ(decoded, picturesFrom(0, 75)) << shape.name;
        for (const auto& [in, out] : shape.ranges) {
            for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
                const std::string name = std::string(shape.name) + "-" + std::to_string(in) + "-" +
                                         std::to_string(out) + "-" + std::string(exportPresetName(preset)) + ".mp4";
                SCOPED_TRACE(name);
                const double end = out == 75 ? 3.0 : out / 25.0;
                EXPECT_EQ(trimmed(source, preset, in / 25.0, end, dir / name),
                          std::vector<int>(decoded.begin() + in, decoded.begin() + out));
            }
        }
    }
}

// A recording that began mid-stream opens on pictures whose keyframe it lacks (here the first keyframe comes 1.36 s
// in, with one every 2 s): nothing can decode them, so a trim over them cannot hold its range and fails, saying why,
// in both modes, while a trim from the first keyframe on is whole.
TEST(TransportStreamTrimTest, ARangeOverPicturesBeforeTheFirstKeyframeFailsAndWritesNothing) {
    TempDir dir;
    const fs::path source = makeNumberedStream(dir, "late.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48});
    // The stream starts with its first packet, picture 16 (the B-frames 13 to 15 decoded after it are shown before
    // its start), and its first keyframe is picture 50: time t shows picture 16 + 25t.
    ASSERT_NEAR(firstKeyframeSeconds(source), 1.36, 1e-3);
    for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
        SCOPED_TRACE(exportPresetName(preset));
        EXPECT_EQ(trimmed(source, preset, 1.36, 1.88, dir / "whole.mp4"), picturesFrom(50, 63));
        struct Case {
            double in, out;
            std::string text;
        };
        const Case cases[]{
            {0.48, 2.0,
             "Only 16 of the 38 pictures of late.MTS in this range could be exported: its pictures before "
             "the first keyframe cannot be decoded."},
            {0.2, 0.6,
             "Only 0 of the 10 pictures of late.MTS in this range could be exported: its pictures before "
             "the first keyframe cannot be decoded."},
        };
        for (const Case& c : cases) {
            const fs::path out = dir / "short.mp4";
            try {
                trimmed(source, preset, c.in, c.out, out);
                ADD_FAILURE() << c.in << " to " << c.out << " passed";
            } catch (const MediaError& e) {
                EXPECT_EQ(e.kind(), MediaError::Kind::decodeFailed);
                EXPECT_EQ(std::string(e.what()), c.text);
            }
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // Re-encoded whole, it would lose the same pictures, and fails alike.
    try {
        MediaExportSession session(source, ExportPreset::highestQuality);
        session.setOutputPath(dir / "all.mp4");
        session.run();
        ADD_FAILURE() << "the whole clip passed";
    } catch (const MediaError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Only 50 of the 87 pictures of late.MTS could be exported: its pictures before the first keyframe "
                  "cannot be decoded.");
    }
    EXPECT_FALSE(fs::exists(dir / "all.mp4"));
}
