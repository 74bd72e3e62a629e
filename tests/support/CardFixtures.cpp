/*
 * Makes test footage with ffmpeg whose pictures carry their own number, damages or drops chosen
 * pictures, and reads the numbers back from decoded pictures. Numbered footage shows the number as
 * white and black blocks, while interlaced footage shows it as the position of a moving bar.
 * Reading goes through a raw gray file beside the media file, written by ffmpeg and removed once
 * read. Pictures are counted from 0 in the order they are shown, which differs from the order in
 * the file when there are B-frames, so several functions sort presentation times to go from one to
 * the other.
 */
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dorvik::test {

namespace fs = std::filesystem;

namespace {

// A numbered picture is 10 blocks of 16 pixels in a row, block i standing for bit i. Numbers
// therefore run from 0 to 1023 and start again at 0 after that. The filters below write the same
// 16 and 160x16 out as literals, so a change here must be made there too.
constexpr int kBlocks = 10, kBlock = 16;

// Where the raw pictures of `file` are decoded to, and the ffmpeg command's arguments that decode them there, scaled
// to `width` × `height`, one byte a pixel.
fs::path grayFile(const fs::path& file) { return fs::path(file.string() + ".gray"); }
// Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, which would
// falsify the list of numbers read back. -y lets a gray file left by an earlier run be
// overwritten.
QStringList grayArguments(const fs::path& file, int width, int height) {
    return {"-y", "-v", "error", "-nostdin", "-i", QString::fromStdString(file.string()), "-map", "0:v:0", "-fps_mode",
            "passthrough", "-vf", QString("scale=%1:%2,format=gray").arg(width).arg(height), "-f", "rawvideo",
            QString::fromStdString(grayFile(file).string())};
}
// Takes the decoded pictures of `file` out of their file.
QByteArray takeGray(const fs::path& file) {
    QFile in(QString::fromStdString(grayFile(file).string()));
    // No gray file reads as no pictures, so a failed decode ends in an empty list.
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = in.readAll();
    in.close();
    fs::remove(grayFile(file));
    return bytes;
}

// The raw pictures the ffmpeg command decodes from `file`, scaled to `width` × `height`, one byte a pixel.
QByteArray decodeGray(const fs::path& file, int width, int height) {
    QString output;
    // A failing exit code is recorded but does not stop the test; whatever was decoded before the
    // failure is still returned.
    const int code = runProgram("ffmpeg", grayArguments(file, width, height), &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return takeGray(file);
}

}  // namespace

// The variable timing adds an offset that repeats every four pictures: the first five are shown at
// 0.1, 0.155, 0.17, 0.225 and 0.26 s, so the gaps are 55, 15, 55 and 35 ms. They stay in rising
// order and average 40 ms.
fs::path makeNumberedClip(const TempDir& dir, const std::string& name, const NumberedClip& shape) {
    const fs::path out = dir / name;
    // floor(X/16) is the block and N the picture's number, so picture 5 (binary 101) has blocks 0
    // and 2 at 235 and the rest at 16. The commas are escaped because a bare one would end the
    // filter.
    const QString numbers = "format=yuv420p,geq=lum='if(bitand(N\\,pow(2\\,floor(X/16)))\\,235\\,16)':cb=128:cr=128";
    // The picture begins 0.1 s after the sound; a variable rate keeps its own times to the 1/90000 s.
    const QString timing =
        shape.variable ? "settb=1/90000,setpts='(0.1+N*0.04+0.015*eq(mod(N\\,4)\\,1)-0.01*eq(mod(N\\,4)\\,2)+"
                         "0.005*eq(mod(N\\,4)\\,3))/TB'"
                       : "setpts=PTS+0.1/TB";
    const QString seconds = QString::number(shape.seconds);
    // The sound lasts 0.1 s longer so that it ends with the late picture. Without -copyts ffmpeg
    // would move each input to start at zero and the offset would be lost.
    QStringList args{"-f", "lavfi", "-i",
                     QString("color=gray:s=160x16:r=%1:d=%2,%3,%4").arg(shape.rate, seconds, numbers, timing), "-f",
                     "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(shape.seconds + 0.1),
                     "-copyts"};
    // The uneven times must survive three stages: passthrough keeps them from being evened out,
    // and the 1/90000 time base of the encoder and of the track keeps them from being rounded to
    // coarser ticks.
    if (shape.variable)
        args << "-fps_mode:v" << "passthrough" << "-enc_time_base:v" << "1/90000" << "-video_track_timescale" << "90000";
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-g" << "25" << "-c:a" << "aac";
    generateMedia(out, args);
    return out;
}

// Works in up to two steps: the pictures are encoded into `whole`, which is then cut or repackaged
// into `out` by stream copy, so the coding made in the first step is kept. When neither is needed,
// `whole` is `out` itself and the first step is the last.
fs::path makeNumberedStream(const TempDir& dir, const std::string& name, const NumberedStream& shape) {
    const fs::path out = dir / name;
    const QString extension = QString::fromStdString(fs::path(name).extension().string()).toLower();
    // Any other extension, known or not, is written as a transport stream.
    const bool transport = extension != ".mp4" && extension != ".mov" && extension != ".mxf";
    const bool mxf = extension == ".mxf";
    // Cuts and QuickTime take the packets of a transport stream as they are; MXF is written directly.
    const fs::path whole = shape.cutSeconds > 0 || (!transport && !mxf) ? dir / (name + ".whole.ts") : out;
    // The part to be cut off is generated on top, so about shape.seconds remain after the cut.
    const QString seconds = QString::number(shape.seconds + shape.cutSeconds);
    QString numbers = "format=yuv420p,geq=lum='if(bitand(N\\,pow(2\\,floor(X/16)))\\,235\\,16)':cb=128:cr=128";
    // A size such as 320x32 becomes scale=320:32. Nearest-neighbour scaling keeps the block edges
    // hard, so the middle of a block stays clearly white or black.
    if (!shape.size.isEmpty()) numbers += ",scale=" + QString(shape.size).replace('x', ':') + ":flags=neighbor";
    QStringList args{"-f", "lavfi", "-i", QString("color=gray:s=160x16:r=%1:d=%2,%3").arg(shape.rate, seconds, numbers)};
    if (shape.channels > 0) {
        QString sound = QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
        // A layout such as 4c asks for four channels without naming their positions.
        if (mxf) sound += QString(",aformat=channel_layouts=%1c").arg(shape.channels);
        args << "-f" << "lavfi" << "-i" << sound;
    }
    if (shape.codec == "mpeg2video") {
        // Open groups are MPEG-2's own default.
        args << "-c:v" << "mpeg2video" << "-q:v" << "2" << "-bf" << (mxf ? "0" : "2") << "-g" << QString::number(shape.gop);
    } else {
        // x264 left to itself puts few B-frames among pictures this different; b-adapt=0 puts three everywhere, each
        // decoded right after the reference it precedes (I P B B B P B B B …), as cameras code them.
        args << "-c:v" << "libx264" << "-preset" << "veryfast" << "-bf" << (mxf ? "0" : "3");
        // Equal keyint and min-keyint with scene cuts off put a keyframe at exactly every gop-th
        // picture: with 12, at 0, 12 and 24. Otherwise pictures this different could start groups
        // of their own.
        args << "-x264-params" << QString("b-adapt=0:b-pyramid=none:keyint=%1:min-keyint=%1:scenecut=0").arg(shape.gop);
    }
    if (shape.interlaced) args << "-flags" << "+ildct+ilme" << "-top" << "1";
    if (shape.channels > 0) args << "-c:a" << (mxf ? QString("pcm_s24le") : shape.audioCodec);
    if (mxf)
        args << "-f" << "mxf";
    else
        args << "-f" << "mpegts" << "-mpegts_m2ts_mode" << "1";
    generateMedia(whole, args);
    const QString from = QString::fromStdString(whole.string());
    if (shape.cutSeconds > 0 && shape.cutAtGroup) {
        // The segment writer begins each file on a keyframe, at or after the time asked.
        const fs::path pattern = dir / (name + ".part%d.ts");
        generateMedia(dir / (name + ".part0.ts"), {"-i", from, "-map", "0", "-c", "copy", "-f", "segment",
                                                     "-segment_times", QString::number(shape.cutSeconds),
                                                     "-segment_format", "mpegts", QString::fromStdString(pattern.string())});
        // One split time gives two parts: part0 is what lies before the cut and is thrown away,
        // part1 the rest. A keyframe must follow the cut, or there is no part1 and the rename
        // throws.
        fs::remove(dir / (name + ".part0.ts"));
        fs::rename(dir / (name + ".part1.ts"), out);
        fs::remove(whole);
    } else if (shape.cutSeconds > 0) {
        // -copyinkf keeps the packets ahead of the first keyframe, which a stream copy would
        // otherwise drop, so the result can begin in the middle of a group.
        generateMedia(out, {"-i", from, "-ss", QString::number(shape.cutSeconds), "-map", "0", "-c", "copy", "-copyinkf",
                            "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
        fs::remove(whole);
    } else if (!transport && !mxf) {
        generateMedia(out, {"-i", from, "-map", "0", "-c", "copy", "-f", "mov"});
        fs::remove(whole);
    }
    return out;
}

// `packet` counts the video packets from 0 in file order; packetOfPicture gives that index for a
// picture counted as shown. The bytes are overwritten in place, so the file keeps its length and
// nothing after them moves.
void damagePicture(const fs::path& file, int packet) {
    QString out;
    ASSERT_EQ(runProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pos,size", "-of",
                                     "compact=p=0", QString::fromStdString(file.string())},
                         &out),
              0);
    const QStringList packets = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_LT(packet, packets.size());
    qint64 pos = -1, size = 0;
    for (const QString& field : packets[packet].split('|')) {
        if (field.startsWith("pos=")) pos = field.mid(4).toLongLong();
        if (field.startsWith("size=")) size = field.mid(5).toLongLong();
    }
    ASSERT_GE(pos, 0);
    QFile io(QString::fromStdString(file.string()));
    ASSERT_TRUE(io.open(QIODevice::ReadWrite));
    ASSERT_TRUE(io.seek(pos));
    ASSERT_EQ(io.write(QByteArray(size, '\xff')), size);
}

namespace {

// The presentation times of the file's picture packets, in decoding order, in ticks of its stream's time base.
std::vector<int64_t> picturePacketTimes(const fs::path& file) {
    QString out;
    EXPECT_EQ(runProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts", "-of", "csv=p=0",
                                     QString::fromStdString(file.string())},
                         &out),
              0);
    std::vector<int64_t> times;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        bool number = false;
        // Only the text before the first comma is read, as a line can carry more fields. Packets
        // without a time do not parse as a number and are left out.
        const int64_t pts = line.section(',', 0, 0).trimmed().toLongLong(&number);
        if (number) times.push_back(pts);
    }
    return times;
}

}  // namespace

// Drops one picture from a transport stream as if its packets had been lost. It finds the packets
// that begin a picture, sorts their times to learn which one is shown at position `picture`, and
// turns that picture's packets into null packets. The file is expected to hold one video stream.
void losePicture(const fs::path& file, int picture) {
    QFile io(QString::fromStdString(file.string()));
    ASSERT_TRUE(io.open(QIODevice::ReadWrite));
    QByteArray bytes = io.readAll();
    // M2TS packets carry 4 bytes of their own before each 188-byte packet.
    const int size = bytes.size() > 196 && bytes[4] == 0x47 && bytes[196] == 0x47 ? 192 : 188;
    // Positions below point at the sync byte 0x47, so scanning starts after the first packet's
    // extra bytes: at 4 for M2TS, at 0 for plain packets.
    const int lead = size - 188;
    struct Start {
        qsizetype at;
        int64_t pts;
    };
    std::vector<Start> starts;  // the packets that begin a picture, in file order
    int videoPid = -1;
    // The packet id has 13 bits, the low 5 of byte 1 and all of byte 2: 0x41 0x00 gives 0x100.
    const auto pidAt = [&](qsizetype at) { return (static_cast<uchar>(bytes[at + 1]) & 0x1f) << 8 | static_cast<uchar>(bytes[at + 2]); };
    for (qsizetype at = lead; at + 188 <= bytes.size(); at += size) {
        const auto b = [&](qsizetype i) { return static_cast<uchar>(bytes[at + i]); };
        // Bit 0x40 marks a packet in which a new unit of its stream begins; continuation packets
        // hold no time to read.
        if (b(0) != 0x47 || !(b(1) & 0x40)) continue;
        // Bit 0x20 announces an adaptation field, whose length byte does not count itself: with a
        // length of 7 the payload starts at 4 + 1 + 7 = 12.
        const qsizetype payload = 4 + ((b(3) & 0x20) ? 1 + b(4) : 0);
        // 14 bytes are needed, 9 of header and 5 of time. A unit opens with 0 0 1, then a stream
        // id, where 0xe0 to 0xef means video; bit 0x80 of byte 7 says that a time is present.
        if (payload + 14 > 188 || b(payload) != 0 || b(payload + 1) != 0 || b(payload + 2) != 1) continue;
        if ((b(payload + 3) & 0xf0) != 0xe0 || !(b(payload + 7) & 0x80)) continue;
        const qsizetype p = payload + 9;
        // The 33-bit time is spread over five bytes as 3, 8, 7, 8 and 7 bits, with marker bits
        // between them. The bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second
        // at 90 kHz.
        const int64_t pts = (int64_t(b(p) & 0x0e) << 29) | (int64_t(b(p + 1)) << 22) | (int64_t(b(p + 2) & 0xfe) << 14) |
                            (int64_t(b(p + 3)) << 7) | (b(p + 4) >> 1);
        videoPid = pidAt(at);
        starts.push_back({at, pts});
    }
    std::vector<int64_t> shown;
    for (const Start& s : starts) shown.push_back(s.pts);
    std::sort(shown.begin(), shown.end());
    ASSERT_LT(static_cast<std::size_t>(picture), shown.size());
    // With the file order I0 P4 B1 B2 B3, picture 1 is the third start in the file, not the
    // second.
    const auto start = std::find_if(starts.begin(), starts.end(), [&](const Start& s) { return s.pts == shown[picture]; });
    // Every packet of the picture's stream from its start to the next picture's.
    const qsizetype end = std::next(start) != starts.end() ? std::next(start)->at : bytes.size();
    for (qsizetype at = start->at; at < end; at += size) {
        // Sound and table packets lie between those of the picture and must stay.
        if (pidAt(at) != videoPid) continue;
        // A null packet begins nothing: a start left on it would read as a stream of its own.
        bytes[at + 1] = static_cast<char>(0x1f);
        // The two bytes now give the id 0x1fff, which demuxers skip. The packet stays in place, so
        // the buffer keeps its length and can be written back over the whole file.
        bytes[at + 2] = static_cast<char>(0xff);
    }
    ASSERT_TRUE(io.seek(0));
    ASSERT_EQ(io.write(bytes), bytes.size());
}

// Looks the picture's time up in the unsorted list: for packets timed 0, 4, 1, 2, 3, picture 1 is
// packet 2. A picture outside the file gives -1.
int packetOfPicture(const fs::path& file, int picture) {
    const std::vector<int64_t> times = picturePacketTimes(file);
    std::vector<int64_t> shown = times;
    std::sort(shown.begin(), shown.end());
    if (picture < 0 || static_cast<std::size_t>(picture) >= shown.size()) return -1;
    return static_cast<int>(std::find(times.begin(), times.end(), shown[static_cast<std::size_t>(picture)]) - times.begin());
}

// Times are seconds from the first picture shown, so an offset at the file's start disappears.
// With a time base of 1/90000, 3600 ticks become 0.04 s.
std::vector<double> pictureTimes(const fs::path& file) {
    std::vector<int64_t> shown = picturePacketTimes(file);
    std::sort(shown.begin(), shown.end());
    const QString base = QString::fromStdString(probeValue(file, "stream=time_base", "v"));
    const double tick = base.section('/', 0, 0).toDouble() / base.section('/', 1).toDouble();
    std::vector<double> seconds;
    for (const int64_t t : shown) seconds.push_back(static_cast<double>(t - shown.front()) * tick);
    return seconds;
}

// Samples the middle of each block at half height, scaled to the picture's width, so it works at
// any size: at 320 wide, block 2 is read at column 40 * 320 / 160 = 80. A null picture gives -1,
// which no real picture can.
int pictureNumber(const QImage& picture) {
    if (picture.isNull()) return -1;
    int number = 0;
    for (int i = 0; i < kBlocks; ++i) {
        const int x = (kBlock * i + kBlock / 2) * picture.width() / (kBlocks * kBlock);
        if (qGray(picture.pixel(x, picture.height() / 2)) > 128) number |= 1 << i;
    }
    return number;
}

namespace {

// The numbers the numbered pictures decoded into `bytes` carry.
std::vector<int> numbersIn(const QByteArray& bytes) {
    constexpr int width = kBlocks * kBlock, height = kBlock;
    std::vector<int> numbers;
    // A picture takes 160 * 16 = 2560 bytes; an incomplete one at the end is ignored.
    for (qsizetype at = 0; at + width * height <= bytes.size(); at += width * height) {
        int number = 0;
        for (int i = 0; i < kBlocks; ++i)
            if (static_cast<unsigned char>(bytes[at + height / 2 * width + kBlock * i + kBlock / 2]) > 128) number |= 1 << i;
        numbers.push_back(number);
    }
    return numbers;
}

}  // namespace

std::vector<int> pictureNumbers(const fs::path& file) { return numbersIn(decodeGray(file, kBlocks * kBlock, kBlock)); }

// Decodes up to six files at a time, each in its own ffmpeg process, and returns the lists in the
// order of `files`. The files must be distinct, because two decodes of one file would write to the
// same gray file.
std::vector<std::vector<int>> pictureNumbers(const std::vector<fs::path>& files) {
    constexpr std::size_t kAtOnce = 6;
    std::vector<std::vector<int>> numbers;
    for (std::size_t from = 0; from < files.size(); from += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> decoders;
        const std::size_t to = std::min(files.size(), from + kAtOnce);
        for (std::size_t i = from; i < to; ++i) {
            decoders.push_back(std::make_unique<QProcess>());
            // Merged output puts ffmpeg's error text into the failure message below.
            decoders.back()->setProcessChannelMode(QProcess::MergedChannels);
            decoders.back()->start("ffmpeg", grayArguments(files[i], kBlocks * kBlock, kBlock));
        }
        // Waiting in starting order, not in order of completion, keeps the results lined up with
        // `files`.
        for (std::size_t i = from; i < to; ++i) {
            QProcess& decoder = *decoders[i - from];
            EXPECT_TRUE(decoder.waitForFinished(120000)) << files[i];
            EXPECT_EQ(decoder.exitCode(), 0) << files[i] << ": " << decoder.readAll().toStdString();
            numbers.push_back(numbersIn(takeGray(files[i])));
        }
    }
    return numbers;
}

// Picture k weaves moment 2k into the even rows and 2k+1 into the odd ones: in picture 3 the bar
// starts at column 36 in the even rows and 42 in the odd. The bar wraps at column 300, after 25
// woven pictures, so numbers read from it repeat every second.
fs::path makeInterlacedClip(const TempDir& dir, const std::string& name, bool transportStream, double seconds) {
    const fs::path out = dir / name;
    // 50 pictures a second with the bar moving 6 pixels each, woven in pairs into 25 interlaced ones.
    QString video = QString("color=black:s=320x240:r=50:d=%1,format=yuv420p,"
                            "geq=lum='if(between(X\\,mod(N*6\\,300)\\,mod(N*6\\,300)+11)\\,235\\,16)':cb=128:cr=128,"
                            "interlace=scan=tff:lowpass=off")
                        .arg(seconds);
    QStringList args;
    if (transportStream) {
        // The picture starts 0.485 s after the sound, and the sound is longer by as much so that
        // both end together.
        args << "-f" << "lavfi" << "-i" << video + ",setpts=PTS+0.485/TB" << "-f" << "lavfi" << "-i"
             << QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds + 0.485) << "-copyts";
    } else {
        args << "-f" << "lavfi" << "-i" << video;
    }
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-flags" << "+ildct+ilme" << "-top" << "1" << "-g" << "12";
    if (transportStream) args << "-c:a" << "ac3" << "-f" << "mpegts" << "-mpegts_m2ts_mode" << "1";
    generateMedia(out, args);
    return out;
}

// Gives the bar's left edge in every row, or -1 for a row without a bright pixel.
std::vector<int> barColumns(const QImage& picture) {
    std::vector<int> columns;
    for (int y = 0; y < picture.height(); ++y) {
        int column = -1;
        for (int x = 0; x < picture.width() && column < 0; ++x)
            if (qGray(picture.pixel(x, y)) > 128) column = x;
        columns.push_back(column);
    }
    return columns;
}

// Returns the number only if the rows agree to within `slack` pixels of the picture as given. A
// woven picture 320 wide has its fields 6 apart, so a smaller slack rejects it; at 160 wide they
// are only about 3 apart.
std::optional<int> wholePictureNumber(const QImage& picture, int slack) {
    std::vector<int> seen;
    for (const int column : barColumns(picture))
        if (column >= 0) seen.push_back(column);
    if (seen.empty()) return std::nullopt;
    const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
    if (*high - *low > slack) return std::nullopt;
    std::nth_element(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seen.size() / 2), seen.end());
    // The column is scaled back to the 320 of the source and divided by the 12 pixels the bar
    // moves per picture: column 18 at 160 wide is 36, so picture 3.
    return static_cast<int>(std::lround(seen[seen.size() / 2] * 320.0 / picture.width() / 12.0));
}

// Reads the even rows alone, so a woven picture still gives its number. The picture must have its
// original height, since scaling would mix the fields.
int topFieldNumber(const QImage& picture) {
    std::vector<int> seen;
    const std::vector<int> columns = barColumns(picture);
    for (size_t y = 0; y < columns.size(); y += 2)
        if (columns[y] >= 0) seen.push_back(columns[y]);
    if (seen.empty()) return -1;
    std::nth_element(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seen.size() / 2), seen.end());
    return static_cast<int>(std::lround(seen[seen.size() / 2] * 320.0 / picture.width() / 12.0));
}

std::vector<QImage> decodedPictures(const fs::path& file, int width, int height) {
    const QByteArray bytes = decodeGray(file, width, height);
    std::vector<QImage> pictures;
    for (qsizetype at = 0; at + width * height <= bytes.size(); at += width * height) {
        QImage picture(width, height, QImage::Format_Grayscale8);
        // Rows are copied one by one because QImage pads each to a multiple of 4 bytes, while the
        // raw pictures have no padding.
        for (int y = 0; y < height; ++y)
            std::copy_n(bytes.constData() + at + y * width, width, reinterpret_cast<char*>(picture.scanLine(y)));
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The output format prints bare values without section names or keys. When several lines come
// back, only the first is returned.
std::string probeValue(const fs::path& file, const QString& entries, const QString& stream) {
    QStringList args{"-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1"};
    if (!stream.isEmpty()) args << "-select_streams" << stream;
    args << QString::fromStdString(file.string());
    QString out;
    EXPECT_EQ(runProgram("ffprobe", args, &out), 0) << out.toStdString();
    return out.trimmed().section('\n', 0, 0).toStdString();
}

}  // namespace dorvik::test
