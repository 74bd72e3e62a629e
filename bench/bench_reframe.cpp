// The reframe renderer beside the `ffmpeg` command doing the same work, in one run: a 20 s H.264 clip with sound
// reframed to 9:16 1080×1920, panning from its left edge to its right edge, graded (a camera-log transform and a
// look LUT), encoded with libx264 (High, medium preset, the same average bit rate, 30 fps) and AAC 48 kHz stereo
// at 192 kb/s. The peer crops with a moving `crop`, scales, applies the look as one `lut3d` and encodes with the
// same settings. Once from a 4K source, once from a 1080p one. We scale before grading, so the target is ≤ 1.0×.
// Where the work differs: our grade bakes the log transform and the look into one table, applied as the peer
// applies its `lut3d` (one lookup a pixel); we scale into 4:4:4 and convert to RGB rounding exactly, the peer
// scales into 4:2:0 and converts with swscale's faster table conversion.
// Both sides encode with libx264's own choice of threads and decode with FFmpeg's; the settings of each and the
// peer's command line are printed with the figures, with the processor time each side spent (what other work on
// the machine competes with) and the machine's load average before and after each pair.
// Usage: bench_reframe [4k|1080p, default both] [seconds, default 20]
#include "BenchGrade.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "export/AVExportSession.h"
#include "platform/WorkerPool.h"
#include "reframe/ReframeExportService.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using bench::quoted;
using bench::shell;

constexpr int kOutputWidth = 1080, kOutputHeight = 1920;

// User and system seconds of this process's threads, or of its children that ended.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void renderOnce(const ReframeExportService::Input& input, const AVExportSession::GradeFilterMaker& grade) {
    auto task = ReframeExportService::render(input, std::make_shared<CancelToken>(), {}, grade);
    QCoro::waitFor(std::move(task));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    const int seconds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    const fs::path folder = fs::current_path() / (".dorvik-bench-reframe-" + std::to_string(::getpid()));
    bench::PeerReport report("ffmpeg");
    try {
        fs::create_directories(folder);
        const auto cube = folder / "look.cube";
        std::ofstream(cube) << bench::lookCube();
        WorkerPool pool;
        ColorRenderService colors(pool, [&](const std::string&) { return std::optional<fs::path>(cube); });
        const AVExportSession::GradeFilterMaker grade = AVExportSession::engineGrade(colors);
        ColorAdjustment look;
        look.enabled = true;
        look.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
        look.lutId = "look";
        const int64_t bitRate = ReframeExportService::averageBitRate(kOutputWidth, kOutputHeight);

        struct Source {
            const char* name;
            int width, height;
        };
        for (const Source& s : {Source{"4k", 3840, 2160}, Source{"1080p", 1920, 1080}}) {
            if (!only.empty() && only != s.name) continue;
            const auto source = folder / (std::string(s.name) + ".mp4");
            const std::string dur = std::to_string(seconds);
            shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=" + std::to_string(s.width) + "x" +
                  std::to_string(s.height) + ":rate=30:duration=" + dur +
                  " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + dur +
                  " -c:v libx264 -preset ultrafast -b:v 40M -pix_fmt yuv420p -c:a aac -shortest " + quoted(source));

            // A 9:16 window of the source's full height, from its left edge to its right edge.
            const int cropWidth = s.height * 9 / 16 / 2 * 2;
            const double w = double(cropWidth) / s.width;
            ReframeExportService::Input input;
            input.source = source;
            input.destination = folder / (std::string(s.name) + "-ours.mp4");
            input.outputWidth = kOutputWidth;
            input.outputHeight = kOutputHeight;
            input.crop = {0, 0, w, 1};
            input.endCrop = NormalizedRect{1 - w, 0, w, 1};
            input.colorAdjustment = look;

            const std::string loadBefore = bench::loadAverage();
            const double ourCpu = cpuSeconds(RUSAGE_SELF);
            const double ours = bench::best(1, [&] { renderOnce(input, grade); });
            const double ourCpuSpent = cpuSeconds(RUSAGE_SELF) - ourCpu;
            const std::string peer =
                "ffmpeg -v error -nostdin -y -i " + quoted(source) + " -vf \"crop=" + std::to_string(cropWidth) + ":" +
                std::to_string(s.height) + ":x='(iw-ow)*t/" + dur + "':y=0,scale=" + std::to_string(kOutputWidth) +
                ":" + std::to_string(kOutputHeight) + ",format=rgba,lut3d=file=" + quoted(cube) +
                ",format=yuv420p\" -r 30 -c:v libx264 -profile:v high -preset medium -b:v " + std::to_string(bitRate) +
                " -c:a aac -ar 48000 -ac 2 -b:a 192k " + quoted(folder / (std::string(s.name) + "-ffmpeg.mp4"));
            const double theirCpu = cpuSeconds(RUSAGE_CHILDREN);
            const double theirs = bench::best(1, [&] { shell(peer); });
            const double theirCpuSpent = cpuSeconds(RUSAGE_CHILDREN) - theirCpu;
            std::printf("ours: libx264 high, preset medium, %lld b/s, 30 fps, threads auto; AAC 48 kHz stereo 192 kb/s\n"
                        "peer: %s\n",
                        static_cast<long long>(bitRate), peer.c_str());
            std::printf("processor time: ours %.1f s, peer %.1f s\n", ourCpuSpent, theirCpuSpent);
            std::printf("load average (1, 5, 15 min): %s before, %s after\n", loadBefore.c_str(),
                        bench::loadAverage().c_str());
            report(std::string(s.name) + " " + dur + " s to 9:16, pan + grade", ours, theirs, 1.0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reframe: %s\n", e.what());
        report.fail();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return report.status();
}
