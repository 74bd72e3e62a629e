/*
 * Generates short camera-like videos whose pictures each show their own number as light and dark
 * bars, and reads such files back with ffprobe. makeNumberedFile picks container, codecs and
 * timing from the name's extension and can drop the beginning of a transport stream. cameraFiles
 * lists ready shapes for it, and filePictures pairs the decoded numbers with times counted from
 * the start of the video. A failed EXPECT marks the test as failed but does not stop the helper,
 * which carries on with what it has.
 */
#include "support/NumberedFiles.h"

#include "support/CardFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace dorvik::test {

namespace fs = std::filesystem;

namespace {

// What ffprobe says, without its complaints about the pictures before a late first keyframe.
QString probed(const fs::path& file, const QString& entries) {
    QString out;
    // csv=p=0 leaves out the section name, so each line begins with the value itself, which is
    // what values() relies on.
    EXPECT_EQ(runProgram("ffprobe", {"-v", "quiet", "-select_streams", "v", "-show_entries", entries, "-of", "csv=p=0",
                                     QString::fromStdString(file.string())},
                         &out),
              0);
    return out.trimmed();
}

// One value a line, whatever comes after its first comma.
QStringList values(const QString& probe) {
    QStringList out;
    for (const QString& line : probe.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) out << line.section(',', 0, 0);
    return out;
}

}  // namespace

// The number is drawn in binary: bar k, 16 pixels wide and counted from 0 at the left, is light
// (235) when bit k is set and dark (16) otherwise, so picture 5 lights bars 0 and 2. The 160
// pixels hold ten bits, so the bars repeat from picture 1024, which is 40.96 s in.
fs::path makeNumberedFile(const TempDir& dir, const std::string& name, const NumberedFile& shape) {
    const fs::path out = dir / name;
    const QString lower = QString::fromStdString(name).toLower();
    const bool m2ts = lower.endsWith(".mts") || lower.endsWith(".m2ts");
    const bool transport = m2ts || lower.endsWith(".ts");
    const bool mxf = lower.endsWith(".mxf");
    // Interlaced: 50 fields a second, two by two of one number, woven into 25 pictures.
    QString video = QString("color=gray:s=160x32:r=%1:d=%2,format=yuv420p,"
                            "geq=lum='if(bitand(%3\\,pow(2\\,floor(X/16)))\\,235\\,16)':cb=128:cr=128")
                        .arg(shape.interlaced ? 50 : 25)
                        .arg(shape.seconds)
                        .arg(shape.interlaced ? "floor(N/2)" : "N");
    if (shape.interlaced) video += ",interlace=scan=tff:lowpass=off";
    const double lead = transport ? 0.485 : 0;  // the sound's head start
    // A 4 s transport stream gets sound from 0 to 4.485 s and pictures from 0.485 s, so both end
    // together.
    QStringList args{"-f", "lavfi", "-i", video + QString(",setpts=PTS+%1/TB").arg(lead), "-f", "lavfi", "-i",
                     QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(shape.seconds + lead), "-copyts"};
    if (mxf)
        args << "-c:v" << "mpeg2video" << "-bf" << "2" << "-g" << QString::number(shape.gop) << "-b:v" << "2M";
    else
        args << "-c:v" << "libx264" << "-preset" << "veryfast" << "-x264-params"
             << QString("bframes=3:b-adapt=0:keyint=%1:min-keyint=%1:scenecut=0:repeat-headers=1").arg(shape.gop);
    if (shape.interlaced) args << "-flags" << "+ildct+ilme" << "-top" << "1";
    if (transport) args << "-c:a" << "ac3" << "-f" << "mpegts";
    else if (lower.endsWith(".mp4")) args << "-c:a" << "aac";
    else args << "-c:a" << "pcm_s24le";
    if (mxf) args << "-f" << "mxf";
    if (m2ts) args << "-mpegts_m2ts_mode" << "1";
    if (shape.cutAt <= 0) {
        generateMedia(out, args);
        return out;
    }
    const fs::path whole = dir / ("whole-" + name);
    generateMedia(whole, args);
    // Packets come in decoding order and count from 0: cutAt 13 keeps the fourteenth onwards. In
    // groups of 50 that leaves 37 packets, or 1.48 s, before the next keyframe.
    const QStringList positions = values(probed(whole, "packet=pos"));
    EXPECT_GT(positions.size(), shape.cutAt);
    // An M2TS packet is a 4-byte arrival time and then the 188 bytes whose start the packet position names.
    const qint64 from = positions.value(shape.cutAt).toLongLong() - (m2ts ? 4 : 0);
    QFile in(QString::fromStdString(whole.string()));
    QFile cut(QString::fromStdString(out.string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(from) && cut.open(QIODevice::WriteOnly));
    cut.write(in.readAll());
    return out;
}

std::vector<NamedFile> cameraFiles(double seconds) {
    return {
        {"00001.MTS", {.gop = 12, .seconds = seconds, .interlaced = true}},
        {"late.ts", {.gop = 50, .seconds = 8, .cutAt = 13}},
        {"clip.mp4", {.gop = 25, .seconds = seconds}},
        {"C0001.MOV", {.gop = 12, .seconds = seconds}},
        {"XDCAM.MXF", {.gop = 12, .seconds = seconds}},
    };
}

void PrintTo(const NamedFile& file, std::ostream* out) { *out << file.name; }

std::string testName(const NamedFile& file) {
    const std::string name = file.name;
    // gtest does not accept a dot in a parameter's test name; "C0001.MOV" becomes "C0001".
    return name.substr(0, name.find('.'));
}

std::vector<FilePicture> filePictures(const fs::path& file) {
    const std::vector<int> numbers = pictureNumbers(file);
    const QStringList times = values(probed(file, "frame=best_effort_timestamp_time"));
    // Timestamps need not begin at 0: with a start of 1.4 s, a picture stamped 1.44 s gets the
    // time 0.04.
    const double start = values(probed(file, "stream=start_time")).value(0).toDouble();
    EXPECT_EQ(static_cast<size_t>(times.size()), numbers.size());
    std::vector<FilePicture> pictures;
    for (size_t i = 0; i < numbers.size() && i < static_cast<size_t>(times.size()); ++i)
        pictures.push_back({numbers[i], times[static_cast<qsizetype>(i)].toDouble() - start});
    return pictures;
}

double timeBase(const fs::path& file) {
    // ffprobe prints a fraction: "1/90000" gives about 0.000011 s. With no video stream both parts
    // read as 0 and the result is NaN.
    const QStringList rational = values(probed(file, "stream=time_base")).value(0).split('/');
    return rational.value(0).toDouble() / rational.value(1).toDouble();
}

}  // namespace dorvik::test
