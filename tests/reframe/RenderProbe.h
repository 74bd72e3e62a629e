/*
 * Runs ffprobe and ffmpeg on a rendered file so that a test can check both its form and its
 * content. probeRender turns ffprobe's JSON into a RenderProbe, while pictureColours has ffmpeg
 * shrink each picture to one pixel and reads the pixels back as Rgb values for isRed, isBlue and
 * isGreen to judge. Both report a failed program through EXPECT and carry on, so a caller may get
 * default values or an empty list besides the failure.
 */
#pragma once
// What ffprobe and ffmpeg tell of a rendered file: its streams, and the average colour of each picture.
#include "support/Fixtures.h"
#include "support/TempFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::test {

struct RenderProbe {
    int width = 0, height = 0;
    std::string codec, profile, frameRate;
    double videoDuration = 0;
    int frames = 0;
    bool rotated = false;  // a display matrix on the video stream
    bool audio = false;
    std::string audioCodec;
    int sampleRate = 0, channels = 0;
};

inline RenderProbe probeRender(const std::filesystem::path& file) {
    QString out;
    const int code = runProgram("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-of", "json",
                                            QString::fromStdString(file.string())},
                                &out);
    EXPECT_EQ(code, 0) << out.toStdString();
    RenderProbe p;
    const QJsonArray streams = QJsonDocument::fromJson(out.toUtf8()).object().value("streams").toArray();
    for (const auto& value : streams) {
        const QJsonObject s = value.toObject();
        if (s.value("codec_type").toString() == "video") {
            // A later video stream overwrites what an earlier one set, except for rotated, which
            // stays true once set.
            p.width = s.value("width").toInt();
            p.height = s.value("height").toInt();
            p.codec = s.value("codec_name").toString().toStdString();
            p.profile = s.value("profile").toString().toStdString();
            p.frameRate = s.value("r_frame_rate").toString().toStdString();
            // ffprobe writes duration, nb_read_frames and sample_rate as JSON strings, so they go
            // through toString first; toInt straight on a string value would give 0.
            p.videoDuration = s.value("duration").toString().toDouble();
            p.frames = s.value("nb_read_frames").toString().toInt();
            for (const auto& sd : s.value("side_data_list").toArray())
                p.rotated = p.rotated || sd.toObject().value("side_data_type").toString() == "Display Matrix";
        } else if (s.value("codec_type").toString() == "audio") {
            p.audio = true;
            p.audioCodec = s.value("codec_name").toString().toStdString();
            p.sampleRate = s.value("sample_rate").toString().toInt();
            p.channels = s.value("channels").toInt();
        }
    }
    return p;
}

using Rgb = std::array<int, 3>;

// The average colour of every picture of `file` (as a player shows it: turned by the file's rotation), or of the
// part `crop` ("w:h:x:y" in the filter's terms) of each.
inline std::vector<Rgb> pictureColours(const std::filesystem::path& file, const QString& crop = {}) {
    const auto raw = std::filesystem::path(file.string() + ".rgb");
    QStringList args{"-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", QString::fromStdString(file.string())};
    // The crop has to come first, since after the scale only one pixel is left. Area scaling makes
    // that pixel the mean of the part.
    args << "-vf" << (crop.isEmpty() ? QString() : "crop=" + crop + ",") + "scale=1:1:flags=area";
    args << "-f" << "rawvideo" << "-pix_fmt" << "rgb24" << QString::fromStdString(raw.string());
    QString out;
    EXPECT_EQ(runProgram("ffmpeg", args, &out), 0) << out.toStdString();
    const std::string bytes = readFile(raw);
    std::filesystem::remove(raw);
    std::vector<Rgb> colours;
    // Three bytes make one picture, so 270 bytes give 90 colours, and a trailing partial triple is
    // dropped. The uint8_t cast keeps a byte such as 200 from turning negative where char is
    // signed.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        colours.push_back({uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2])});
    return colours;
}

// The limits are strict: (200, 40, 30) is red, but an even mix of red and blue, near (127, 0,
// 127), is neither.
inline bool isRed(const Rgb& c) { return c[0] > 180 && c[1] < 80 && c[2] < 80; }
inline bool isBlue(const Rgb& c) { return c[2] > 180 && c[0] < 80 && c[1] < 80; }
inline bool isGreen(const Rgb& c) { return c[1] > 180 && c[0] < 80 && c[2] < 80; }

}  // namespace dorvik::test
