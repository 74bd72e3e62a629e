// The player on generated H.264 clips: 10 s of playback at 1× with a full grade (log transform, LUT,
// sliders; a 33-point LUT), decoding and grading on 2 threads each, for 1080p and for 4K shown in a 1920×1080 view (graded
// at the view's size); frames shown and dropped and the process's CPU time per shown frame. Then the
// latency of frame-exact seeks to random frames of long-GOP clips (keyframe every 250 frames), each beside
// decoding alone from the keyframe to the same frame on the same threads (target: p95 within 1.2× of it), and
// the pictures a second backwards playback shows beside the pictures a second plain forward decoding of the
// clip reaches on the same threads (target: at least half of that, or of the 30 a second −1× asks for when
// decoding reaches more). Last, frame steps backwards on long-GOP transport streams with B-frames: the pictures the
// codec decodes a step beside the fewest it must (from the keyframe through the picture shown, in decoding order),
// and the latency beside decoding alone from the keyframe.
// Usage: bench_player [seconds, default 10] [heights, default "1080,2160"] [parts, default "play,seek,back,step"]
#include "BenchGrade.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "platform/media/FfmpegVideoDecoder.h"
#include "platform/media/FilePacketSource.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using bench::quoted;
using bench::shell;

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

constexpr int kThreads = 2;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Runs the event loop until `done` (looked at every millisecond and after every event) or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    poll.start(1);
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void load(MediaPlayer& player, const fs::path& clip, std::optional<VideoComposition> composition) {
    player.replaceCurrentItem(std::make_shared<MediaPlayerItem>(clip, std::move(composition)));
    if (!waitFor([&] { return player.status() != MediaPlayer::Status::loading; }, 60000) ||
        player.status() != MediaPlayer::Status::ready)
        throw std::runtime_error("cannot open " + clip.string());
}

void playback(const std::string& label, const fs::path& clip, QSize view, const FrameFilter& grade, int seconds) {
    MediaPlayer player({false, kThreads});
    player.videoOutput()->setViewSize(view);
    VideoComposition graded;
    graded.picture.grade = grade;
    load(player, clip, graded);
    player.seek(MediaTime::zero());
    waitFor([&] { return player.currentTime() == MediaTime::zero() && !player.videoOutput()->frame().isNull(); }, 60000);
    const MediaPlayer::Statistics before = player.statistics();
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    bool ended = false;
    QObject::connect(&player, &MediaPlayer::reachedEnd, [&] { ended = true; });
    player.setRate(1);
    waitFor([&] { return ended; }, (seconds + 60) * 1000);
    const double used = cpuSeconds() - cpu;
    const MediaPlayer::Statistics after = player.statistics();
    const int64_t shown = after.framesShown - before.framesShown;
    const int64_t dropped = after.framesDropped - before.framesDropped;
    std::printf("%-26s %8.2f %8lld %8lld %12.2f %s\n", label.c_str(), wall.elapsed() / 1000.0,
                static_cast<long long>(shown), static_cast<long long>(dropped), shown ? used * 1000 / shown : 0.0,
                ended ? "" : "(did not reach the end)");
    std::fflush(stdout);
}

// The clip's video decoded alone, as the player decodes it (same threads, frame threading), with no
// picture drawn: the limit of what the player can do without a proxy.
class BareDecoder {
public:
    explicit BareDecoder(const fs::path& clip) : input_(ff::openInput(clip, nullptr)) {
        const int video = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0) throw std::runtime_error("no video in " + clip.string());
        source_ = std::make_unique<FilePacketSource>(input_.get(), video);
        decoder_ = std::make_unique<FfmpegVideoDecoder>(input_->streams[video], source_.get(), kThreads);
    }
    // Milliseconds to decode from the keyframe before `time` to the frame at `time`.
    double seekMs(MediaTime time) {
        decoder_->flush();  // forgets the position: the next picture comes from the keyframe
        QElapsedTimer timer;
        timer.start();
        if (!decoder_->frameAt(time, stop_).frame) throw std::runtime_error("a bare seek found no picture");
        return timer.nsecsElapsed() / 1e6;
    }
    // Pictures a second decoding the clip forward from `from` for `count` pictures.
    double forwardRate(MediaTime from, int count) {
        decoder_->flush();
        QElapsedTimer timer;
        timer.start();
        int decoded = decoder_->frameAt(from, stop_).frame ? 1 : 0;
        while (decoded < count && decoder_->next(stop_).frame) ++decoded;
        return decoded / (timer.nsecsElapsed() / 1e9);
    }

private:
    ff::InputPtr input_;
    std::unique_ptr<FilePacketSource> source_;
    std::unique_ptr<FfmpegVideoDecoder> decoder_;
    StopFlag stop_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(std::ceil(p * values.size())) - 1)];
}

bool seekLatency(const std::string& label, const fs::path& clip, QSize view, int seconds, int count) {
    MediaPlayer player({false, kThreads});
    player.videoOutput()->setViewSize(view);
    load(player, clip, std::nullopt);
    BareDecoder bare(clip);
    int landed = 0;
    player.addPeriodicTimeObserver(MediaTime(20, 600), [&](MediaTime) { ++landed; });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frame(0, seconds * 30 - 1);
    std::vector<double> ms, bareMs;
    for (int i = 0; i < count; ++i) {
        const MediaTime target(frame(random), 30);
        const int expected = landed + 1;
        QElapsedTimer timer;
        timer.start();
        player.seek(target);
        if (!waitFor([&] { return landed >= expected; }, 60000)) throw std::runtime_error("a seek did not finish");
        ms.push_back(timer.nsecsElapsed() / 1e6);
        bareMs.push_back(bare.seekMs(target));  // right after, under the same load
    }
    const double ratio = percentile(ms, 0.95) / percentile(bareMs, 0.95);
    const bool ok = ratio <= 1.2;
    std::printf("%-26s %8d %10.1f %10.1f %10.1f   %10.1f %10.1f %10.1f   %6.2fx (target <= 1.20x) %s\n", label.c_str(),
                count, percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), percentile(bareMs, 0.5),
                percentile(bareMs, 0.95), percentile(bareMs, 1.0), ratio, ok ? "ok" : "ABOVE TARGET");
    std::fflush(stdout);
    return ok;
}

bool backwards(const std::string& label, const fs::path& clip, QSize view, int seconds) {
    MediaPlayer player({false, kThreads});
    player.videoOutput()->setViewSize(view);
    load(player, clip, std::nullopt);
    const MediaTime from(seconds - 1, 1);
    // Until the seek has landed (its picture is handed over first): the time reads as the target while the seek
    // still decodes, and the item's first picture may arrive meanwhile, so neither tells.
    int landed = 0;
    player.addPeriodicTimeObserver(MediaTime(20, 600), [&](MediaTime) { ++landed; });
    const int expected = landed + 1;
    player.seek(from);
    waitFor([&] { return landed >= expected && player.currentTime() == from; }, 60000);
    const int64_t before = player.statistics().framesShown;
    QElapsedTimer wall;
    wall.start();
    player.setRate(-1);
    waitFor([&] { return player.currentTime() <= MediaTime(1, 1); }, 60000);
    player.setRate(0);
    const double elapsed = wall.elapsed() / 1000.0;
    const int64_t shown = player.statistics().framesShown - before;
    const size_t peak = player.statistics().backwardBytesPeak;
    // Forward over the same stretch of the clip, right after, under the same load.
    const double forward = BareDecoder(clip).forwardRate(MediaTime(1, 1), (seconds - 2) * 30);
    const double rate = shown / elapsed;
    const double target = 0.5 * std::min(forward, 30.0);
    const bool ok = rate >= target;
    std::printf("%-26s %8.2f %8lld %12.1f %12.1f %10.1f %s %9.0f MiB of %.0f\n", label.c_str(), elapsed,
                static_cast<long long>(shown), rate, forward, target, ok ? "ok          " : "BELOW TARGET",
                peak / 1048576.0, MediaPlayer::Options{}.backwardBytes / 1048576.0);
    std::fflush(stdout);
    return ok;
}

// For each picture of the clip's video (by its time), how many packets decoding must read to show it: from the
// last keyframe whose picture is at or before it, in decoding order, through its own and those of the pictures
// before it.
std::map<int64_t, int> fewestPackets(const fs::path& clip) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts,flags", "-of", "csv=p=0",
                            QString::fromStdString(clip.string())});
    if (!probe.waitForFinished(600000)) throw std::runtime_error("ffprobe did not finish");
    std::vector<std::pair<int64_t, bool>> packets;  // in decoding order: picture time, keyframe
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2 && !fields[0].isEmpty()) packets.emplace_back(fields[0].toLongLong(), fields[1].startsWith('K'));
    }
    std::map<int64_t, int> fewest;
    for (size_t i = 0; i < packets.size(); ++i) {
        const int64_t shown = packets[i].first;
        size_t key = i;
        while (key > 0 && !(packets[key].second && packets[key].first <= shown)) --key;
        // Pictures come out in order: every one before it must be decoded too, B-frames that follow it included.
        size_t last = i;
        for (size_t j = i + 1; j < packets.size() && j < i + 16; ++j)
            if (packets[j].first < shown) last = j;
        fewest[shown] = static_cast<int>(last - key + 1);
    }
    return fewest;
}

bool stepsBack(const std::string& label, const fs::path& clip, QSize view, int seconds, int count) {
    MediaPlayer player({false, kThreads});
    player.videoOutput()->setViewSize(view);
    load(player, clip, std::nullopt);
    const std::map<int64_t, int> fewest = fewestPackets(clip);
    ff::InputPtr probe = ff::openInput(clip, nullptr);
    const AVStream* video = probe->streams[av_find_best_stream(probe.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)];
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    BareDecoder bare(clip);
    int landed = 0;
    player.addPeriodicTimeObserver(MediaTime(20, 600), [&](MediaTime) { ++landed; });
    const auto settle = [&](int expected) {
        if (!waitFor([&] { return landed >= expected && player.frameSteps().has_value(); }, 60000))
            throw std::runtime_error("a step did not finish");
    };
    // From a few pictures after the second keyframe (picture 250) over it into the group before.
    player.seek(MediaTime(seconds * 30 > 260 ? 255 : seconds * 30 / 2, 30));
    settle(landed + 1);
    std::vector<double> ms, bareMs;
    double decoded = 0, needed = 0;
    for (int i = 0; i < count; ++i) {
        const MediaTime back = player.frameSteps()->back;
        if (!back.isValid()) break;
        const int64_t before = player.statistics().picturesDecoded;
        const int expected = landed + 1;
        QElapsedTimer timer;
        timer.start();
        player.seek(back);
        settle(expected);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        decoded += static_cast<double>(player.statistics().picturesDecoded - before);
        // The picture shown: the last to start at or before the time.
        auto it = fewest.upper_bound(start + ff::fromMediaTime(player.currentTime(), video->time_base));
        if (it != fewest.begin()) needed += std::prev(it)->second;
        bareMs.push_back(bare.seekMs(player.currentTime()));  // right after, under the same load
    }
    const double steps = static_cast<double>(ms.size());
    // What the codec holds back to reorder B-frames and spread pictures over its threads, and the picture after
    // the one shown, which the next step forward needs.
    const double slack = video->codecpar->video_delay + kThreads + 1;
    const bool fewOk = steps > 0 && decoded / steps <= needed / steps + slack;
    const double ratio = percentile(ms, 0.95) / percentile(bareMs, 0.95);
    const bool ok = fewOk && ratio <= 1.2;
    std::printf("%-26s %6.0f %9.1f %9.1f %7.0f   %9.1f %9.1f   %9.1f %9.1f   %6.2fx (targets: decoded <= fewest + %.0f, p95 <= "
                "1.20x) %s\n",
                label.c_str(), steps, decoded / steps, needed / steps, slack, percentile(ms, 0.5), percentile(ms, 0.95),
                percentile(bareMs, 0.5), percentile(bareMs, 0.95), ratio, slack, ok ? "ok" : "ABOVE TARGET");
    std::fflush(stdout);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 10;
    std::vector<int> heights;
    std::stringstream list(argc > 2 ? argv[2] : "1080,2160");
    for (std::string item; std::getline(list, item, ',');) heights.push_back(std::stoi(item));
    const std::string parts = argc > 3 ? argv[3] : "play,seek,back,step";
    const auto part = [&](const char* name) { return parts.find(name) != std::string::npos; };

    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-player-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;
    try {
        const fs::path cube = folder / "look.cube";
        {
            std::ofstream out(cube);
            out << bench::lookCube();
        }
        WorkerPool pool(kThreads);
        ColorRenderService service(pool, [&](const std::string&) { return std::optional<fs::path>(cube); });
        const ColorAdjustment full = bench::fullGrade("look");
        const std::shared_ptr<const GradeLUT> lut = service.prepare(full);
        if (!lut) throw std::runtime_error("the grade did not bake");
        WorkerPool& gradePool = service.pool();
        const FrameFilter grade = [lut, &gradePool](VideoFrame& f) {
            lut->apply(gradePool, PixelBuffer{f.data, f.width, f.height, f.bytesPerLine, PixelFormat::rgba8}, kThreads);
        };

        std::vector<std::pair<int, fs::path>> clips;
        for (int h : heights) {
            const fs::path clip = folder / ("clip-" + std::to_string(h) + ".mp4");
            shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(h * 16 / 9) +
                  "x" + std::to_string(h) + ":rate=30:duration=" + std::to_string(seconds) +
                  " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
                  " -c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p -c:a aac -shortest " + quoted(clip));
            clips.emplace_back(h, clip);
        }
        const QSize hd(1920, 1080);

        if (part("play")) {
            std::printf("playback at 1x, full grade, %d decode + %d grade threads, %d s clips (keyframe every 250 frames)\n",
                        kThreads, kThreads, seconds);
            std::printf("%-26s %8s %8s %8s %12s\n", "clip", "wall s", "shown", "dropped", "cpu ms/shown");
            for (const auto& [h, clip] : clips) playback(std::to_string(h) + "p in a 1080p view", clip, hd, grade, seconds);
        }

        if (part("seek")) {
            std::printf("\nseek latency to random frames, paused, no grade, beside decoding alone from the keyframe (load %s)\n",
                        bench::loadAverage().c_str());
            std::printf("%-26s %8s %10s %10s %10s   %10s %10s %10s   %s\n", "clip", "seeks", "p50 ms", "p95 ms", "max ms",
                        "dec p50", "dec p95", "dec max", "p95 ratio");
            for (const auto& [h, clip] : clips)
                if (!seekLatency(std::to_string(h) + "p, GOP 250", clip, hd, seconds, 40)) status = 1;
        }

        if (part("back")) {
            std::printf("\nbackwards at -1x, no grade, from 1 s before the end to 1 s, beside decoding forward alone (load %s)\n",
                        bench::loadAverage().c_str());
            std::printf("%-26s %8s %8s %12s %12s %10s %12s %s\n", "clip", "wall s", "shown", "pictures/s", "forward/s",
                        "target/s", "", "held at most");
            for (const auto& [h, clip] : clips)
                if (!backwards(std::to_string(h) + "p, GOP 250", clip, hd, seconds)) status = 1;
        }
        if (part("step")) {
            std::printf("\nframe steps backwards, paused, on long-GOP transport streams with B-frames, beside decoding alone "
                        "from the keyframe (load %s)\n",
                        bench::loadAverage().c_str());
            std::printf("%-26s %6s %9s %9s %7s   %9s %9s   %9s %9s   %s\n", "clip", "steps", "decoded", "fewest", "slack",
                        "p50 ms", "p95 ms", "dec p50", "dec p95", "p95 ratio");
            for (const int h : heights) {
                const fs::path ts = folder / ("clip-" + std::to_string(h) + ".ts");
                shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(h * 16 / 9) +
                      "x" + std::to_string(h) + ":rate=30:duration=" + std::to_string(seconds) +
                      " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
                      " -c:v libx264 -preset veryfast -bf 3 -g 250 -pix_fmt yuv420p -c:a ac3 -shortest -f mpegts " +
                      quoted(ts));
                if (!stepsBack(std::to_string(h) + "p .ts, GOP 250", ts, hd, seconds, 12)) status = 1;
            }
        }
        std::printf("load %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
