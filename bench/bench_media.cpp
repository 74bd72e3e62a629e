// The media layer beside the ffmpeg command on the same generated 1080p and 4K clips, with the same thread
// count: a passthrough trim, a highest-quality transcode with the same encoder settings, a 1920×1080
// transcode, one thumbnail grab and a probe against ffprobe; and a passthrough trim whose in point lies late in a
// long group of pictures, as x264 and most screen recorders write them by default (250 pictures a group, no extra
// keyframe at a scene cut), so that the check of the picture at the in point decodes most of a group. Prints each
// time and ratio (ours / ffmpeg).
// Usage: bench_media [seconds per clip, default 6] [threads, default 4] [heights, default "1080,2160"]
//                    [clips|long-group, default both]
#include "BenchTiming.h"
#include "PeerRun.h"
#include "platform/ImageIOHelper.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaExportSession.h"

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using bench::best;
using bench::quoted;
using bench::shell;

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

bench::PeerReport report("ffmpeg");
bench::Targets checks;

// The presentation time, in the file's own timeline, of the frame ffmpeg keeps when seeking to `time`.
double ffmpegFrameAt(const fs::path& clip, const std::string& time) {
    const std::string command = "ffmpeg -hide_banner -nostdin -copyts -ss " + time + " -i " + quoted(clip) +
                                " -frames:v 1 -vf showinfo -f null - 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) throw std::runtime_error("cannot run " + command);
    double at = -1;
    char line[4096];
    while (std::fgets(line, sizeof line, out))
        if (const char* p = std::strstr(line, "pts_time:"); p && at < 0) at = std::atof(p + 9);
    ::pclose(out);
    return at;
}

void exportWith(const fs::path& in, const fs::path& out, ExportPreset preset, int threads,
                std::optional<MediaTimeRange> range = std::nullopt) {
    MediaExportSession session(in, preset);
    session.setOutputPath(out);
    session.setThreadCount(threads);
    session.setTimeRange(range);
    session.run();
}

void benchClip(const fs::path& folder, int height, int seconds, int threads) {
    const int width = height * 16 / 9;
    const std::string label = std::to_string(height) + "p";
    const fs::path clip = folder / ("clip-" + label + ".mp4");
    shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
          std::to_string(height) + ":rate=30:duration=" + std::to_string(seconds) +
          " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
          " -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac -shortest " + quoted(clip));
    const std::string t = std::to_string(threads);
    const std::string ff = "ffmpeg -y -hide_banner -loglevel error -nostdin ";
    const fs::path ours = folder / "ours.mp4", theirs = folder / "theirs.mp4";

    // Passthrough trim of the middle third.
    const double in = seconds / 3.0, len = seconds / 3.0;
    const MediaTimeRange range{MediaTime::fromSeconds(in), MediaTime::fromSeconds(len)};
    report("passthrough trim " + label,
           best(3, [&] { exportWith(clip, ours, ExportPreset::passthrough, threads, range); }),
           best(3, [&] {
               shell(ff + "-ss " + std::to_string(in) + " -i " + quoted(clip) + " -t " + std::to_string(len) +
                     " -map 0:v -map 0:a -c copy " + quoted(theirs));
           }),
           1.10);

    // Highest quality: H.264 High, CRF 18, preset medium, AAC at 96 kbit/s per channel (the tone is mono).
    const std::string encode = " -c:v libx264 -preset medium -crf 18 -profile:v high -pix_fmt yuv420p -c:a aac -b:a 96k ";
    const auto [oursEncode, theirsEncode] = bench::bestInTurns(
        2, [&] { exportWith(clip, ours, ExportPreset::highestQuality, threads); },
        [&] { shell(ff + "-threads " + t + " -i " + quoted(clip) + " -threads " + t + encode + quoted(theirs)); });
    report("highest-quality transcode " + label, oursEncode, theirsEncode, 1.05);

    const auto [w, h] = exportOutputSize(ExportPreset::hd1920x1080, width, height);
    report("1920x1080 transcode " + label,
           best(1, [&] { exportWith(clip, ours, ExportPreset::hd1920x1080, threads); }),
           best(1, [&] {
               shell(ff + "-threads " + t + " -i " + quoted(clip) + " -threads " + t + " -vf scale=" +
                     std::to_string(w) + ":" + std::to_string(h) + encode + quoted(theirs));
           }),
           0);

    // One thumbnail, as the clip probe makes it: 10 % in, any picture within half a second of it, fitted inside
    // 480×270, written as JPEG. ffmpeg decodes from the keyframe to the exact time it is given, so it is given
    // the time of the picture ours delivered: both decode the same frames.
    const double at = seconds * 0.1;
    const fs::path ourJpeg = folder / "ours.jpg", theirJpeg = folder / "theirs.jpg";
    MediaTime delivered = MediaTime::invalid();
    const auto grab = [&] {
        FrameGrabber grabber(clip);
        grabber.setAppliesPreferredTrackTransform(true);
        grabber.setMaximumSize(480, 270);
        grabber.setToleranceBefore(MediaTime::fromSeconds(0.5));
        grabber.setToleranceAfter(MediaTime::fromSeconds(0.5));
        ImageIOHelper::writeJPEG(grabber.imageAt(MediaTime::fromSeconds(at), &delivered), ourJpeg, 0.8);
    };
    grab();
    // Whole microseconds, rounded down: ffmpeg keeps the first frame at or after the time it is given.
    const double frameAt = std::floor(delivered.seconds() * 1e6) / 1e6;
    std::printf("thumbnail at %.3f s asked, the frame at %.6f s delivered; ffmpeg seeks to that frame\n", at, frameAt);
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", frameAt);
    const double theirFrame = ffmpegFrameAt(clip, time);
    checks.require("thumbnail grab " + label + ": ffmpeg keeps the same frame", std::abs(theirFrame - frameAt) < 0.01,
                   "ours " + std::to_string(frameAt) + " s, ffmpeg's " + std::to_string(theirFrame) + " s");
    report("thumbnail grab " + label, best(5, grab),
           best(5, [&] {
               shell(ff + "-threads " + t + " -ss " + time + " -i " + quoted(clip) +
                     " -frames:v 1 -vf scale=480:270:force_original_aspect_ratio=decrease -q:v 4 " + quoted(theirJpeg));
           }),
           1.0);

    report("probe " + label, best(5, [&] { (void)MediaAsset::open(clip); }),
           best(5, [&] { shell("ffprobe -v error -show_format -show_streams " + quoted(clip) + " > /dev/null"); }), 0);
}

// A 12 s clip at 30 pictures a second in groups of 250 with B-frames, trimmed from 8.2 s (picture 246 of the first
// group) to 11.2 s, beside `ffmpeg -ss -c copy` doing the same trim.
void benchLongGroupTrim(const fs::path& folder, int height) {
    const int width = height * 16 / 9;
    const std::string label = std::to_string(height) + "p";
    const fs::path clip = folder / ("long-group-" + label + ".mp4");
    shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
          std::to_string(height) +
          ":rate=30:duration=12 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=12"
          " -c:v libx264 -preset veryfast -bf 3 -g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p -c:a aac "
          "-shortest " +
          quoted(clip));
    const double in = 8.2, len = 3;
    const MediaTimeRange range{MediaTime::fromSeconds(in), MediaTime::fromSeconds(len)};
    const fs::path ours = folder / "ours.mp4", theirs = folder / "theirs.mp4";
    const auto [oursTrim, theirsTrim] = bench::bestInTurns(
        // Threads as the application leaves them: FFmpeg's choice.
        5, [&] { exportWith(clip, ours, ExportPreset::passthrough, 0, range); },
        [&] {
            shell("ffmpeg -y -hide_banner -loglevel error -nostdin -ss " + std::to_string(in) + " -i " + quoted(clip) +
                  " -t " + std::to_string(len) + " -map 0:v -map 0:a -c copy " + quoted(theirs));
        });
    report("long-group trim at 8.2 s " + label, oursTrim, theirsTrim, 1.10);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 6;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    std::vector<int> heights;
    std::stringstream list(argc > 3 ? argv[3] : "1080,2160");
    for (std::string item; std::getline(list, item, ',');) heights.push_back(std::stoi(item));
    const std::string only = argc > 4 ? argv[4] : "";

    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-media-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("media layer vs ffmpeg: %d s clips, %d threads\n", seconds, threads);
    try {
        if (only.empty() || only == "clips")
            for (int h : heights) benchClip(folder, h, seconds, threads);
        if (only.empty() || only == "long-group")
            for (int h : heights) benchLongGroupTrim(folder, h);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        report.fail();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    checks.require("every ratio within its target", report.status() == 0);
    return checks.status();
}
