// The colour workspace's preview while a slider is dragged: a 4K clip plays at 1× in a 1920×1080 view with a
// camera-log transform and a LUT, and the exposure slider moves one step every 16 ms for a few seconds, as a
// drag does, then again with a rest of 300 ms each second (longer than the refine delay, so that the drag
// resumes while the full grade bakes). Each step rebuilds the draft's grade (the clip's picture shape is
// prepared once; only the grade is baked, off the GUI thread, one bake at a time with the newest step
// waiting). Reported: the time from each value change to the first picture shown after a grade of that step or
// a newer one was put on the item (p50, p95, max), how many steps were shown at all, and the frames dropped
// while dragging against the same seconds of playback without a drag (the peer: the player left alone with one
// baked grade). The time from each change to the next picture shown at all, graded or not, is printed too: no
// bake can make the latency shorter than that. "shown" counts every picture put on screen, the current frame
// redrawn for a newer grade included; the player's pace shows in the frames dropped.
// Usage: bench_color_workspace [drag seconds, default 5] [seconds to wait for the clip to load, default 600]
// (a 4K clip opens slowly on a busy machine; the machine's load is printed with the figures).
#include "BenchGrade.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "color/ui/ColorPreviewPlayer.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoOutput.h"
#include "review/PlayerEngine.h"
#include "store/AppPreferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using bench::shell;

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

constexpr int kThreads = 2;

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

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1)];
}

enum class Drag { none, steady, withRests };

struct Run {
    std::vector<double> latencies;  // ms, one per step that reached the screen
    std::vector<double> nextFrame;  // ms from each step to the next picture shown at all: the pacing's share
    int steps = 0;
    int64_t dropped = 0;
    int64_t shown = 0;
};

Run run(const fs::path& clip, ColorRenderService& colors, AppPreferences& prefs, int dragSeconds, int loadSeconds,
        Drag drag) {
    MediaPlayer::Options options;
    options.audioOutput = false;
    options.decodeThreads = kThreads;
    PlayerEngine engine(options);
    engine.player().videoOutput()->setViewSize(QSize(1920, 1080));
    ColorPreviewPlayer preview(engine, ColorPreviewPlayer::engineBuilders(prefs, colors), true);
    VideoItem item;
    item.id = "bench";
    item.sourcePath = clip.string();
    ColorAdjustment draft = bench::fullGrade("look");
    item.colorAdjustment = draft;
    preview.setDraftSource([&draft] { return draft; });
    preview.loadIfNeeded(item, draft);
    if (!waitFor([&] { return preview.compositionsApplied() > 0 && engine.isReady(); }, loadSeconds * 1000))
        throw std::runtime_error("the clip did not load within " + std::to_string(loadSeconds) + " s");
    engine.player().setRate(1);
    waitFor([] { return false; }, 1000);  // settle into playback

    QElapsedTimer clock;
    clock.start();
    std::vector<double> changedAt;  // by step
    const std::uint64_t base = preview.requestsMade();
    std::size_t resolved = 0;
    std::size_t framed = 0;
    Run result;
    QObject::connect(engine.player().videoOutput(), &VideoOutput::frameChanged, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        for (; framed < changedAt.size(); ++framed) result.nextFrame.push_back(now - changedAt[framed]);
        const std::uint64_t shownStep = preview.requestShown();
        if (shownStep <= base) return;
        for (; resolved < changedAt.size() && resolved < shownStep - base; ++resolved)
            result.latencies.push_back(now - changedAt[resolved]);
    });
    const MediaPlayer::Statistics before = engine.player().statistics();
    QTimer step;
    double exposure = 0.3;
    double direction = 1;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (drag == Drag::none) return;
        // With rests, the hand stops for longer than the refine delay, so each new stretch of steps comes while
        // the full grade of the last one bakes.
        if (drag == Drag::withRests && std::fmod(clock.nsecsElapsed() / 1e6, 1000.0) >= 700.0) return;
        exposure += 0.05 * direction;
        if (exposure > 1.5 || exposure < -1.5) direction = -direction;
        draft.exposure = exposure;
        changedAt.push_back(clock.nsecsElapsed() / 1e6);
        preview.rebuild(item, draft);
    });
    step.start(16);
    waitFor([] { return false; }, dragSeconds * 1000);
    step.stop();
    waitFor([&] { return !preview.isBuilding(); }, 5000);
    waitFor([] { return false; }, 100);
    const MediaPlayer::Statistics after = engine.player().statistics();
    engine.player().setRate(0);
    result.steps = static_cast<int>(changedAt.size());
    result.dropped = after.framesDropped - before.framesDropped;
    result.shown = after.framesShown - before.framesShown;
    return result;
}

void printDrag(const char* label, const Run& r) {
    std::printf("%-34s %8d %8lld %8.1f %8.1f %8.1f %8lld\n", label, r.steps, static_cast<long long>(r.shown),
                percentile(r.latencies, 0.5), percentile(r.latencies, 0.95), percentile(r.latencies, 1.0),
                static_cast<long long>(r.dropped));
    std::printf("%-34s %8s %8s %8.1f %8.1f %8.1f %8s\n", "  of which waiting for a frame", "-", "-",
                percentile(r.nextFrame, 0.5), percentile(r.nextFrame, 0.95), percentile(r.nextFrame, 1.0), "-");
    std::printf("  steps whose value (or a newer one) reached the screen: %zu of %d\n", r.latencies.size(), r.steps);
}

// The first three fields of /proc/loadavg, newline included; the figures above are only as quiet as this.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown\n";
    return one + " " + five + " " + fifteen + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    const int loadSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 600;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-colorws-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;
    try {
        const fs::path cube = folder / "look.cube";
        std::ofstream(cube) << bench::lookCube();
        const fs::path clip = folder / "clip-2160.mp4";
        shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=" +
              std::to_string(seconds + 4) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + bench::quoted(clip));
        WorkerPool pool(kThreads);
        ColorRenderService colors(pool, [&](const std::string&) { return std::optional<fs::path>(cube); });
        Settings settings(QString::fromStdString((folder / "prefs.conf").string()));
        AppPreferences prefs(settings);

        const Run still = run(clip, colors, prefs, seconds, loadSeconds, Drag::none);
        const Run dragged = run(clip, colors, prefs, seconds, loadSeconds, Drag::steady);
        const Run rested = run(clip, colors, prefs, seconds, loadSeconds, Drag::withRests);
        std::printf("4K clip, S-Log3 transform + 33-point LUT + sliders, 1920x1080 view, %d grading threads\n", kThreads);
        std::printf("%-34s %8s %8s %8s %8s %8s %8s\n", "run", "steps", "shown", "p50 ms", "p95 ms", "max ms",
                    "dropped");
        std::printf("%-34s %8s %8lld %8s %8s %8s %8lld\n", "playback, no drag (peer)", "-",
                    static_cast<long long>(still.shown), "-", "-", "-", static_cast<long long>(still.dropped));
        printDrag("exposure dragged every 16 ms", dragged);
        printDrag("the same, resting 300 ms each 1 s", rested);
        std::printf("load average (1, 5, 15 min): %s", loadAverage().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_color_workspace: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
