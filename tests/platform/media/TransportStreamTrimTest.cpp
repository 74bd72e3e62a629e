// Trims of transport streams (.MTS, .ts), which have no index: a backward seek lands after the keyframe, and a
// trim that trusted it started at the next keyframe, up to a whole group of pictures late.
#include "platform/media/MediaExportSession.h"
#include "support/CardFixtures.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>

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
// export wrapper hands a stored range over) shows; `notes` gets what the export said it left out.
std::vector<int> trimmed(const fs::path& source, ExportPreset preset, double in, double out, const fs::path& file,
                         std::vector<std::string>* notes = nullptr) {
    MediaExportSession session(source, preset);
    session.setOutputPath(file);
    session.setTimeRange(MediaTimeRange::fromSeconds(in, out));
    session.run();
    if (notes) *notes = session.notes();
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

// A stream and the ranges of its pictures to trim: [in, out), 75 being the clip's end.
struct StreamShape {
    const char* name;
    NumberedStream stream;
    std::vector<std::pair<int, int>> ranges;
};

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
    const StreamShape shapes[]{
        // Keyframes at pictures 0, 12, …, 72.
        {"00001.MTS", {.gop = 12}, {{0, 5}, {3, 8}, {8, 13}, {30, 40}, {60, 75}, {73, 75}}},
        {"00002.MTS", {.gop = 25, .audioCodec = "aac"}, {{5, 10}, {24, 29}, {50, 75}, {62, 70}, {74, 75}}},
        {"00003.MTS", {.gop = 12, .interlaced = true}, {{0, 4}, {70, 75}}},
        // The same pictures in containers with an index stay right.
        {"C0004.MP4", {.gop = 25, .audioCodec = "aac"}, {{0, 5}, {24, 29}, {62, 70}, {70, 75}}},
        {"C0005.MOV", {.gop = 12}, {{3, 8}, {73, 75}}},
        {"A001.MXF", {.gop = 12}, {{0, 5}, {30, 40}, {60, 75}}},
    };
    for (const StreamShape& shape : shapes) {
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

// MPEG-2 in long groups without B-frames, as XDCAM-style MXF holds it: the MXF reader states a reordering delay all
// the same and gives the first picture after a seek a decoding time no earlier than the next one's, which no MP4
// writer takes. A pass-through trim holds exactly its range there too, at SD and HD sizes, with every channel.
TEST(TransportStreamTrimTest, AnMpeg2MxfWithoutBFramesIsTrimmedWithEveryChannel) {
    TempDir dir;
    const StreamShape shapes[]{
        {"A002.MXF", {.gop = 12, .codec = "mpeg2video", .size = "720x576", .channels = 0}, {{0, 5}, {13, 20}, {70, 75}}},
        {"A003.MXF", {.gop = 15, .codec = "mpeg2video", .size = "720x576", .channels = 2}, {{15, 16}, {62, 75}}},
        {"A004.MXF", {.gop = 12, .codec = "mpeg2video", .size = "1920x1080", .channels = 7}, {{3, 8}, {40, 52}}},
        {"A005.MXF", {.gop = 15, .codec = "mpeg2video", .size = "1920x1080", .channels = 8}, {{0, 1}, {74, 75}}},
    };
    for (const StreamShape& shape : shapes) {
        const fs::path source = makeNumberedStream(dir, shape.name, shape.stream);
        ASSERT_EQ(probeValue(source, "stream=codec_name", "v"), "mpeg2video");
        for (const auto& [in, out] : shape.ranges) {
            const std::string name = std::string(shape.name) + "-" + std::to_string(in) + "-" + std::to_string(out) + ".mp4";
            SCOPED_TRACE(name);
            const double end = out == 75 ? 3.0 : out / 25.0;
            EXPECT_EQ(trimmed(source, ExportPreset::passthrough, in / 25.0, end, dir / name), picturesFrom(in, out));
            if (shape.stream.channels > 0) {
                EXPECT_EQ(probeValue(dir / name, "stream=channels", "a"), std::to_string(shape.stream.channels));
            }
        }
    }
}

// A recording that began mid-stream opens on pictures whose keyframe it lacks (here the first keyframe comes 1.36 s
// in, with one every 2 s): nothing can decode them, so a trim over them holds the pictures from that keyframe on and
// says what it left out, in both modes; one that holds none of them fails, saying why, and writes nothing.
TEST(TransportStreamTrimTest, ARangeOverPicturesBeforeTheFirstKeyframeHoldsWhatADecoderGives) {
    TempDir dir;
    const fs::path source = makeNumberedStream(dir, "late.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48});
    // The stream starts with its first packet, picture 16 (the B-frames 13 to 15 decoded after it are shown before
    // its start), and its first keyframe is picture 50: time t shows picture 16 + 25t.
    ASSERT_NEAR(firstKeyframeSeconds(source), 1.36, 1e-3);
    for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
        SCOPED_TRACE(exportPresetName(preset));
        std::vector<std::string> notes{"stale"};
        EXPECT_EQ(trimmed(source, preset, 1.36, 1.88, dir / "whole.mp4", &notes), picturesFrom(50, 63));
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(trimmed(source, preset, 0.48, 2.0, dir / "over.mp4", &notes), picturesFrom(50, 66));
        EXPECT_EQ(notes, std::vector<std::string>{"22 of the 38 pictures of late.MTS in this range were left out: its "
                                                  "pictures before the first keyframe cannot be decoded."});
        const fs::path out = dir / "short.mp4";
        try {
            trimmed(source, preset, 0.2, 0.6, out);
            ADD_FAILURE() << "a range without a picture to give passed";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::decodeFailed);
            EXPECT_EQ(std::string(e.what()), "Only 0 of the 10 pictures of late.MTS in this range could be exported: "
                                             "its pictures before the first keyframe cannot be decoded.");
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

namespace {

// The pictures a decoder counts in each file, edit lists applied: ffprobe's count, of all the files at once (each
// ffprobe costs more to start than to count).
std::vector<int> countedPictures(const std::vector<fs::path>& files) {
    std::vector<std::unique_ptr<QProcess>> probes;
    for (const fs::path& file : files) {
        probes.push_back(std::make_unique<QProcess>());
        probes.back()->start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                         "stream=nb_read_frames", "-of", "csv=p=0", QString::fromStdString(file.string())});
    }
    std::vector<int> counts;
    for (const auto& probe : probes) {
        EXPECT_TRUE(probe->waitForFinished(120000));
        counts.push_back(probe->exitCode() == 0 ? QString::fromUtf8(probe->readAllStandardOutput()).trimmed().toInt() : -1);
    }
    return counts;
}

// The first of the player's steps (1/600 s) that shows a picture starting `seconds` after the stream's start.
double stepShowing(double seconds) { return std::ceil(seconds * 600 - 1e-6) / 600; }

}  // namespace

// An edit list counted in milliseconds cannot end where a picture of 1001/24000 or 1001/30000 s does: rounded up, it
// showed a sliver of the picture after the out point, which every decoder gives whole. A pass-through trim of n
// pictures holds exactly n at every rate, NTSC and variable rates included, in QuickTime and transport streams alike.
TEST(TransportStreamTrimTest, APassThroughTrimEndsExactlyAtItsOutPointAtEveryRate) {
    TempDir dir;
    struct Shape {
        std::string name;
        fs::path source;
        std::vector<int> lengths;  // pictures
    };
    std::vector<int> oneTo25(25);
    for (int n = 1; n <= 25; ++n) oneTo25[static_cast<std::size_t>(n - 1)] = n;
    const std::vector<int> some{1, 2, 5, 9, 24};
    std::vector<Shape> shapes;
    for (const QString rate : {"24000/1001", "30000/1001"}) {
        for (const std::string name : {"C0001.MOV", "00001.MTS"}) {
            const std::string file = rate.left(5).toStdString() + "-" + name;
            shapes.push_back({file, makeNumberedStream(dir, file, {.gop = 12, .seconds = 2.2, .rate = rate}), oneTo25});
        }
    }
    shapes.push_back({"25", makeNumberedStream(dir, "25-C0002.MOV", {.gop = 12, .seconds = 2.2}), some});
    shapes.push_back(
        {"59.94", makeNumberedStream(dir, "60000-00002.MTS", {.gop = 12, .seconds = 1.2, .rate = "60000/1001"}), some});
    // Pictures of 55, 15, 55 and 35 ms in turn.
    shapes.push_back({"variable", makeNumberedClip(dir, "variable.mov", {.variable = true, .seconds = 1.6}), some});
    for (const Shape& shape : shapes) {
        // Where picture k starts, from the stream's start.
        const QString stated = QString::fromStdString(probeValue(shape.source, "stream=avg_frame_rate", "v"));
        const double length = stated.section('/', 1).toDouble() / stated.section('/', 0, 0).toDouble();
        const auto start = [&](int k) {
            if (shape.name != "variable") return k * length;
            static constexpr double shift[]{0, 0.015, -0.01, 0.005};
            return k * 0.04 + shift[k % 4];
        };
        const auto inPoint = [](int n) { return 3 + n % 7; };
        std::vector<fs::path> outs;
        for (const int n : shape.lengths) {
            const fs::path out = dir / (shape.name + "-" + std::to_string(n) + ".mp4");
            MediaExportSession session(shape.source, ExportPreset::passthrough);
            session.setOutputPath(out);
            const double from = stepShowing(start(inPoint(n))), to = stepShowing(start(inPoint(n) + n));
            session.setTimeRange(MediaTimeRange{MediaTime::fromSeconds(from), MediaTime::fromSeconds(to - from)});
            session.run();
            outs.push_back(out);
        }
        const std::vector<int> counted = countedPictures(outs);
        for (std::size_t i = 0; i < outs.size(); ++i) {
            const int n = shape.lengths[i];
            SCOPED_TRACE(shape.name + ": " + std::to_string(n) + " from " + std::to_string(inPoint(n)));
            EXPECT_EQ(counted[i], n);
            // Decoded, they are the range's own pictures (a sample of the lengths: each decode costs a process).
            if (n % 4 == 1) {
                EXPECT_EQ(pictureNumbers(outs[i]), picturesFrom(inPoint(n), inPoint(n) + n));
            }
        }
    }
}

namespace {

// Two recordings of 2 s at 25 pictures a second, each numbered from 0, joined into one transport stream whose picture
// times jump `jumpSeconds` from the first's last picture to the second's first (1 s: as if 24 pictures were lost);
// `marked`: the second opens with the discontinuity indicator, as a recorder marks a new time base.
fs::path joinedRecordings(const TempDir& dir, const std::string& name, double jumpSeconds, bool marked) {
    const fs::path part = makeNumberedStream(dir, name + ".part.MTS", {.gop = 25, .seconds = 2, .channels = 0});
    const auto remux = [&](const std::string& suffix, double offset) {
        const fs::path out = dir / (name + suffix);
        QStringList args{"-i", QString::fromStdString(part.string()), "-map", "0", "-c", "copy", "-f", "mpegts"};
        if (marked)
            args << "-mpegts_flags"
                 << "+initial_discontinuity";
        args << "-output_ts_offset" << QString::number(offset);
        generateMedia(out, args);
        return readFile(out);
    };
    std::ofstream(dir / name, std::ios::binary) << remux(".a.ts", 0) << remux(".b.ts", 2 + jumpSeconds);
    return dir / name;
}

std::vector<int> picturesFrom(const std::vector<std::pair<int, int>>& runs) {
    std::vector<int> numbers;
    for (const auto& [from, to] : runs)
        for (int n = from; n < to; ++n) numbers.push_back(n);
    return numbers;
}

}  // namespace

// A gap in a transport stream's picture times is pictures lost, however long, and told as such; only a clock the
// stream marks as starting anew explains a jump, whatever its length.
TEST(TransportStreamTrimTest, AGapOfAnyLengthIsToldUnlessTheStreamsClockStartsAnewThere) {
    TempDir dir;
    // Pictures 0 to 99, keyframes every 25; a second of them (24) lost from picture 51 on.
    const fs::path second = makeNumberedStream(dir, "00010.ts", {.gop = 25, .seconds = 4});
    for (int n = 74; n >= 51; --n) losePicture(second, n);
    const fs::path markedSecond = joinedRecordings(dir, "marked.ts", 1, true);
    const fs::path markedHalf = joinedRecordings(dir, "half.ts", 0.5, true);
    const fs::path unmarked = joinedRecordings(dir, "unmarked.ts", 1, false);
    struct Case {
        fs::path source;
        std::optional<MediaTimeRange> range;
        std::vector<int> pictures;
        std::string note;
    };
    const MediaTimeRange pictures40To90{MediaTime(40, 25), MediaTime(50, 25)};
    const Case cases[]{
        {second, pictures40To90, picturesFrom({{40, 51}, {75, 90}}),
         "24 of the 50 pictures of 00010.ts in this range were left out: they cannot be decoded."},
        {second, std::nullopt, picturesFrom({{0, 51}, {75, 100}}),
         "24 of the 100 pictures of 00010.ts were left out: they cannot be decoded."},
        {markedSecond, std::nullopt, picturesFrom({{0, 50}, {0, 50}}), ""},
        {markedHalf, std::nullopt, picturesFrom({{0, 50}, {0, 50}}), ""},
        {unmarked, std::nullopt, picturesFrom({{0, 50}, {0, 50}}),
         "24 of the 124 pictures of unmarked.ts were left out: they cannot be decoded."},
    };
    for (const Case& c : cases) {
        for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
            const std::string name = c.source.filename().string() + (c.range ? "-range-" : "-whole-") +
                                     std::string(exportPresetName(preset)) + ".mp4";
            SCOPED_TRACE(name);
            MediaExportSession session(c.source, preset);
            session.setOutputPath(dir / name);
            session.setTimeRange(c.range);
            ASSERT_NO_THROW(session.run());
            EXPECT_EQ(pictureNumbers(dir / name), c.pictures);
            EXPECT_EQ(session.notes().empty() ? "" : session.notes().front(), c.note);
        }
    }
}
