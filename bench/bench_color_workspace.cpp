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
// redrawn for a newer grade included; the player's pace shows in the frames dropped. Each latency is split into
// its stages: waiting for the bake to start (a bake in flight, or the newer step it waited for), the bake itself,
// the hop back to the GUI thread that puts it on the item, and the next picture reaching the screen after that
// (drawn with it, or one drawn before it that still had to be shown), all for the first grade of that step or a
// newer one that went on the item.
// Target: p95 <= 33 ms and no frame dropped while dragging, with the machine as loaded as it is.
// Usage: bench_color_workspace [drag seconds, default 5] [seconds to wait for the clip to load, default 600]
// (a 4K clip opens slowly on a busy machine; the machine's load is printed with the figures).
#include "BenchGrade.h"
#include "BenchTiming.h"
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
#include <map>
#include <string>
#include <vector>

using bench::shell;

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

constexpr int kThreads = 2;
constexpr double kTargetP95Ms = 33;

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

// The stages of one step's latency, ms.
struct Stages {
    double waiting = 0, bake = 0, toItem = 0, toScreen = 0;
};

struct Run {
    std::vector<double> latencies;  // ms, one per step that reached the screen
    std::vector<double> nextFrame;  // ms from each step to the next picture shown at all: the pacing's share
    std::vector<Stages> stages;     // one per latency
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
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return clock.nsecsElapsed() / 1e6; };
    // Each bake's start and end, and the time its composition went on the item, by the request it was made for
    // (a bake always starts for the newest request).
    struct Timing {
        double bakeStart = -1, bakeEnd = -1, onItem = -1;
    };
    std::map<std::uint64_t, Timing> timings;
    const ColorPreviewPlayer* watched = nullptr;
    ColorPreviewPlayer::Builders builders = ColorPreviewPlayer::engineBuilders(prefs, colors);
    builders.grade = [inner = builders.grade, &timings, &watched, now](ColorAdjustment grade, bool draft,
                                                                      StopFlagPtr stop) -> QCoro::Task<FrameFilter> {
        const std::uint64_t request = watched ? watched->requestsMade() : 0;
        const double began = now();
        QCoro::Task<FrameFilter> baking = inner(std::move(grade), draft, std::move(stop));
        FrameFilter filter = co_await std::move(baking);
        if (draft) timings[request] = Timing{began, now(), -1};
        co_return filter;
    };
    ColorPreviewPlayer preview(engine, std::move(builders), true);
    watched = &preview;
    QObject::connect(&preview, &ColorPreviewPlayer::compositionApplied, [&] {
        if (auto it = timings.find(preview.requestShown()); it != timings.end() && it->second.onItem < 0)
            it->second.onItem = now();
    });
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

    std::vector<double> changedAt;  // by step
    const std::uint64_t base = preview.requestsMade();
    std::size_t resolved = 0;
    std::size_t framed = 0;
    Run result;
    QObject::connect(engine.player().videoOutput(), &VideoOutput::frameChanged, [&] {
        const double shownAt = now();
        for (; framed < changedAt.size(); ++framed) result.nextFrame.push_back(shownAt - changedAt[framed]);
        const std::uint64_t shownStep = preview.requestShown();
        if (shownStep <= base) return;
        for (; resolved < changedAt.size() && resolved < shownStep - base; ++resolved) {
            result.latencies.push_back(shownAt - changedAt[resolved]);
            // The stages of the first grade of this step or a newer one that went on the item.
            auto timing = timings.lower_bound(base + resolved + 1);
            while (timing != timings.end() && timing->second.onItem < 0) ++timing;
            if (timing == timings.end() || timing->first > shownStep) continue;
            const Timing& t = timing->second;
            result.stages.push_back(
                {t.bakeStart - changedAt[resolved], t.bakeEnd - t.bakeStart, t.onItem - t.bakeEnd, shownAt - t.onItem});
        }
    });
    const MediaPlayer::Statistics before = engine.player().statistics();
    QTimer step;
    double exposure = 0.3;
    double direction = 1;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (drag == Drag::none) return;
        // With rests, the hand stops for longer than the refine delay, so each new stretch of steps comes while
        // the full grade of the last one bakes.
        if (drag == Drag::withRests && std::fmod(now(), 1000.0) >= 700.0) return;
        exposure += 0.05 * direction;
        if (exposure > 1.5 || exposure < -1.5) direction = -direction;
        draft.exposure = exposure;
        changedAt.push_back(now());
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
    const auto stage = [&](const char* label, double Stages::*field) {
        std::vector<double> v;
        for (const Stages& s : r.stages) v.push_back(s.*field);
        std::printf("%-34s %8s %8s %8.1f %8.1f %8.1f %8s\n", label, "-", "-", percentile(v, 0.5), percentile(v, 0.95),
                    percentile(v, 1.0), "-");
    };
    stage("  stage: waiting for the bake", &Stages::waiting);
    stage("  stage: draft bake", &Stages::bake);
    stage("  stage: to the item (GUI thread)", &Stages::toItem);
    stage("  stage: the next picture shown", &Stages::toScreen);
    std::printf("  steps whose value (or a newer one) reached the screen: %zu of %d\n", r.latencies.size(), r.steps);
}

// Whether a drag run meets the target; prints the verdict.
bool meetsTarget(const char* label, const Run& r) {
    const double p95 = percentile(r.latencies, 0.95);
    const bool ok = !r.latencies.empty() && p95 <= kTargetP95Ms && r.dropped == 0;
    std::printf("%-34s p95 %.1f ms, %lld dropped (target p95 <= %.0f ms, 0 dropped) %s\n", label, p95,
                static_cast<long long>(r.dropped), kTargetP95Ms, ok ? "ok" : "ABOVE TARGET");
    return ok;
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
        std::printf("load average (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
        const bool steady = meetsTarget("exposure dragged every 16 ms", dragged);
        const bool withRests = meetsTarget("the same, resting", rested);
        if (!steady || !withRests) status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_color_workspace: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
