// The workspace window over a project of 20,000 clips and 40,000 subclips, offscreen: the time from a loaded
// project to the first painted clip list, the time one step down the list takes (a click on the row under the
// current one) and one review key press takes (a rating key on the selected clip, which edits the project),
// each until the list has repainted and the event loop is idle, and the memory the window holds.
// Targets: open <= 1 s, a step or a key press <= 16 ms (p95). No media and no thumbnails exist on disk, so
// the window is built without its player pane and the rows draw their placeholders.
// Usage: bench_workspace [clips, default 20000] [steps, default 200]; runs on the offscreen platform.
#include "BenchStore.h"
#include "app/CommandBus.h"
#include "color/engine/ColorPresetStore.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorSidebarListModel.h"
#include "color/ui/ColorTexts.h"
#include "color/ui/ColorViewModel.h"
#include "color/ui/views/BatchApplyBar.h"
#include "color/ui/views/ColorClipSidebar.h"
#include "color/ui/views/ColorControlsPanel.h"
#include "color/ui/views/ColorModeView.h"
#include "model/ProjectCache.h"
#include "platform/WorkerPool.h"
#include "workspace/views/WorkspaceModeBar.h"
#include "kit/views/Style.h"
#include "model/Project.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"
#include "store/ProjectStore.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ProjectWorkspaceWindow.h"
#include "workspace/views/ReviewWorkspaceView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QThreadPool>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using Clock = std::chrono::steady_clock;

// Reviewed footage: every clip has two subclips, one labelled; ratings, flags and tags vary.
Project makeProject(int clips, const fs::path& folder) {
    const auto now = std::chrono::system_clock::now();
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Benchmark";
    p.filePath = (folder / "Benchmark.qvdorvik").string();
    p.createdAt = p.updatedAt = now;
    p.schemaVersion = Project::kCurrentSchemaVersion;
    std::vector<VideoItem> videos;
    videos.reserve(std::size_t(clips));
    for (int i = 0; i < clips; ++i) {
        VideoItem c;
        c.id = "CLIP-" + std::to_string(i);
        c.fileName = "A" + std::to_string(1 + i / 500) + "_C" + std::to_string(i) + ".mov";
        c.parentFolder = "/media/footage/day1";
        c.sourcePath = c.parentFolder + "/" + c.fileName;
        c.durationSeconds = 12.5 + double(i % 100);
        c.width = 3840, c.height = 2160, c.fps = 23.976, c.codec = "apch";
        c.thumbnailPath = "thumbnails/" + c.id + ".jpg";
        c.rating = i % 6, c.favorite = i % 7 == 0, c.reviewed = i % 2 == 0, c.hasSpeech = i % 3 == 0;
        c.selectedForExport = i % 5 == 0;
        if (i % 10 == 0) c.tags = {"b-roll"}, c.notes = "Wide shot, slight pan left.";
        for (int s = 0; s < 2; ++s) {
            Subclip sub;
            sub.id = c.id + "-S" + std::to_string(s);
            sub.sourceVideoId = c.id;
            sub.inSeconds = 1.0 + s * 4, sub.outSeconds = 3.0 + s * 4, sub.creationIndex = s + 1;
            if (s == 1) sub.label = "Boat leaves";
            sub.createdAt = now;
            c.subclips.push_back(sub);
        }
        c.createdAt = c.updatedAt = now;
        videos.push_back(std::move(c));
    }
    p.videos = ClipList(std::move(videos));
    return p;
}

double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Notes each paint of the list's viewport.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Runs the event loop until the list has painted, then drains what is left; false when it never paints.
bool untilPainted(PaintWatch& watch) {
    const auto start = Clock::now();
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::AllEvents);
        if (seconds(start) > 10) return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

struct Window {
    Window(ProjectStore& store, AppPreferences& preferences, CommandBus& bus, TextScaler& scaler) {
        ProjectWorkspaceWindow::Services services{store, preferences};
        services.commands = &bus;
        services.scaler = &scaler;
        window = std::make_unique<ProjectWorkspaceWindow>(std::move(services));
        view_style::applyDarkPalette(window.get());
        window->resize(1280, 760);
        watch = std::make_unique<PaintWatch>(list()->viewport());
    }
    ~Window() {
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }
    QListView* list() const { return window->reviewWorkspace()->clipList()->list(); }

    std::unique_ptr<ProjectWorkspaceWindow> window;
    std::unique_ptr<PaintWatch> watch;
};

struct Spread {
    double median = 0, p95 = 0, worst = 0;
};

Spread spreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * double(times.size())))]; };
    return {at(0.5), at(0.95), times.back()};
}

void click(QWidget* target, QPoint at) {
    const QPointF local(at), global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void pressKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

}  // namespace

// The colour workspace over the same kind of project, every clip and subclip with its thumbnail JPEG in the
// cache folder as an import leaves them, at 1,000 clips and at the full size side by side. Phases: the switch
// from Review to Colour, a tick (Ctrl-click), a row click (a focus change) and a subclip row click at rows spread
// over the whole list, an exposure slider step until the sidebar has repainted the focused clip's row, and a
// grade applied to 100 ticked clips (until the click returns, then until their graded thumbnails are written
// in the background). Each phase prints the GUI thread's worst delay: a zero-timer posted from another thread
// every 10 ms, measured from posting to running. Memory: resident before the window opened, with Review shown,
// the peak while Colour was shown (sampled every 10 ms), and after the window closed.
// Targets: switch <= 1 s; tick, click, slider step p95 <= 16 ms; apply returns <= 100 ms; worst delay
// <= 100 ms in every phase but the switch; peak <= Review + the thumbnail cache's limit; after close within
// 10 % of before.
namespace colour {

// Posts a zero-timer to the GUI thread every 10 ms and keeps the longest wait one had; samples the resident
// memory at the same pace.
class GuiDelayProbe {
public:
    GuiDelayProbe() : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_] {
            while (!state->stop) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    qApp,
                    [state, posted] {
                        const double waited = seconds(posted);
                        if (waited > state->worst) state->worst = waited;
                    },
                    Qt::QueuedConnection);
                const double rss = residentBytes();
                for (double seen = state->peak; rss > seen && !state->peak.compare_exchange_weak(seen, rss);) {}
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~GuiDelayProbe() {
        state_->stop = true;
        thread_.join();
    }
    // The worst delay since the last call, in seconds; drains the zero-timers posted so far first.
    double takeWorst() {
        QApplication::processEvents();
        return std::exchange(state_->worst, 0.0);
    }
    double peakResident() const { return state_->peak; }
    void resetPeak() { state_->peak = residentBytes(); }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<double> peak{0};
        double worst = 0;  // GUI thread only
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// A 480x270 JPEG like the import's, hard-linked once per clip and subclip into the project's cache folder.
void writeThumbnails(const Project& project) {
    const fs::path cache = project_cache::folder(project.filePath);
    fs::create_directories(cache / "thumbnails");
    fs::create_directories(cache / "subclip-thumbs");
    QImage image(480, 270, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x / 2, y, (x + y) / 3));
    const fs::path shared = cache / "shared.jpg";
    if (!image.save(QString::fromStdString(shared.string()), "JPEG", 80)) throw std::runtime_error("no thumbnail written");
    const auto link = [&](const fs::path& file) {
        fs::create_directories(file.parent_path());
        fs::create_hard_link(shared, file);
    };
    for (const VideoItem& clip : project.videos) {
        link(cache / project_cache::thumbnail(clip.id));
        for (const Subclip& s : clip.subclips) link(cache / project_cache::subclipThumbnail(s.id));
    }
}

struct Figures {
    int clips = 0, rows = 0;
    double switchTime = 0, switchDelay = 0;
    Spread tick, click, subclipClick, slider;
    double tickDelay = 0, clickDelay = 0, subclipDelay = 0, sliderDelay = 0;
    double applyReturn = 0, applyFollow = 0, applyDelay = 0;
    double before = 0, review = 0, peak = 0, afterClose = 0, afterServices = 0, afterTrim = 0;
};

void clickWith(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers) {
    const QPointF local(at), global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

// Runs the event loop for `ms` milliseconds.
void turn(int ms) {
    const auto start = Clock::now();
    while (seconds(start) * 1e3 < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

Figures run(int clips, int steps, const fs::path& root, AppPreferences& preferences, Settings& settings,
            CommandBus& bus, TextScaler& scaler) {
    Figures f;
    f.clips = clips;
    const fs::path folder = root / ("colour-" + std::to_string(clips));
    fs::create_directories(folder);
    Project project = makeProject(clips, folder);
    writeThumbnails(project);
    bench::BenchStore store(std::move(project));
    // The application's colour services, which outlive the window (their grade cache is bounded).
    struct Services {
        Services(const fs::path& folder, Settings& settings) : luts(folder / "LUTs"), colors(pool, luts), presets(settings) {}
        WorkerPool pool;
        LUTStore luts;
        ColorRenderService colors;
        ColorPresetStore presets;
    };
    auto colourServices = std::make_unique<Services>(folder, settings);
    ColorRenderService& colors = colourServices->colors;
    LUTStore& luts = colourServices->luts;
    ColorPresetStore& presets = colourServices->presets;
    GuiDelayProbe probe;
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    f.before = residentBytes();
    {
        ProjectWorkspaceWindow::Services services{store, preferences};
        services.commands = &bus;
        services.scaler = &scaler;
        services.colors = &colors;
        services.luts = &luts;
        services.colorPresets = &presets;
        auto window = std::make_unique<ProjectWorkspaceWindow>(std::move(services));
        view_style::applyDarkPalette(window.get());
        window->resize(1280, 760);
        PaintWatch reviewPaint(window->reviewWorkspace()->clipList()->list()->viewport());
        window->show();
        if (!untilPainted(reviewPaint)) throw std::runtime_error("the review list never painted");
        turn(300);  // the rows in view read their thumbnails
        f.review = residentBytes();

        // Review -> Colour.
        probe.takeWorst();
        probe.resetPeak();
        QAbstractButton* tab = window->modeBar()->tab(DorvikMode::color);
        if (!tab) throw std::runtime_error("no Color tab");
        auto start = Clock::now();
        click(tab, tab->rect().center());
        ColorModeView* screen = window->colorWorkspace();
        if (!screen) throw std::runtime_error("the colour workspace did not open");
        ColorClipSidebar* sidebar = screen->sidebar();
        QListView* list = sidebar->list();
        PaintWatch paint(list->viewport());
        if (!untilPainted(paint)) throw std::runtime_error("the colour sidebar never painted");
        f.switchTime = seconds(start);
        f.switchDelay = probe.takeWorst();
        const ColorSidebarListModel& rows = sidebar->rows();
        f.rows = rows.rowCount();
        turn(300);

        // Clip rows spread over the list, top to bottom.
        std::vector<std::string> spread;
        // Edits replace the store's project: its clips are read afresh each time.
        const auto videos = [&store]() -> const ClipList& { return store.project()->videos; };
        for (int k = 0; k < steps; ++k) spread.push_back(videos()[std::size_t(k) * std::size_t(clips - 1) / std::size_t(steps - 1)].id);
        const auto timedClick = [&](int row, Qt::KeyboardModifiers modifiers) {
            const QModelIndex index = rows.index(row);
            list->scrollTo(index);
            QApplication::processEvents();
            const QRect r = list->visualRect(index);
            paint.painted = false;
            const auto begin = Clock::now();
            clickWith(list->viewport(), r.center(), modifiers);
            if (!untilPainted(paint)) throw std::runtime_error("a click never repainted the sidebar");
            return seconds(begin);
        };
        std::vector<double> times;
        probe.takeWorst();
        for (const std::string& id : spread) times.push_back(timedClick(sidebar->rowOf(id), Qt::ControlModifier));
        f.tick = spreadOf(times);
        f.tickDelay = probe.takeWorst();
        if (screen->controller().selection().clipIds().size() != spread.size())
            throw std::runtime_error("the ticks did not reach the selection");

        times.clear();
        for (const std::string& id : spread) times.push_back(timedClick(sidebar->rowOf(id), Qt::NoModifier));
        f.click = spreadOf(times);
        f.clickDelay = probe.takeWorst();
        if (window->colorViewModel().focusedVideoId() != spread.back()) throw std::runtime_error("the clicks focused nothing");

        times.clear();
        for (const std::string& id : spread) {
            const VideoItem* clip = videos().find(id);
            times.push_back(timedClick(sidebar->rowOf(id, clip->subclips.back().id), Qt::NoModifier));
        }
        f.subclipClick = spreadOf(times);
        f.subclipDelay = probe.takeWorst();

        // Exposure steps on the focused clip (the last one clicked): each is a commit of its grade.
        turn(100);
        QSlider* exposure = screen->panel()->slider(color_texts::SliderField::exposure);
        times.clear();
        probe.takeWorst();
        for (int i = 0; i < steps; ++i) {
            paint.painted = false;
            const auto begin = Clock::now();
            pressKey(exposure, i % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, QString());
            if (!untilPainted(paint)) throw std::runtime_error("a slider step never reached the sidebar");
            times.push_back(seconds(begin));
        }
        f.slider = spreadOf(times);
        f.sliderDelay = probe.takeWorst();
        pressKey(exposure, Qt::Key_Right, QString());  // a grade that changes something
        turn(400);  // its debounced thumbnail render

        // A grade applied to 100 ticked clips, then their graded thumbnails in the background.
        std::set<std::string> batch;
        for (int k = 0; k < 100; ++k) batch.insert(videos()[std::size_t(k) * std::size_t(clips) / 100].id);
        screen->controller().selection().clipIds.set(batch);
        turn(50);
        QPushButton* apply = screen->batchBar()->applyButton();
        if (!apply->isVisible()) throw std::runtime_error("the batch bar is not offered");
        probe.takeWorst();
        start = Clock::now();
        click(apply, apply->rect().center());
        f.applyReturn = seconds(start);
        const fs::path cache = project_cache::folder(store.project()->filePath);
        const auto allWritten = [&] {
            for (const std::string& id : batch)
                if (!fs::exists(cache / project_cache::thumbnail(id, project_cache::Variant::color))) return false;
            return true;
        };
        while (!allWritten()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (seconds(start) > 300) throw std::runtime_error("the graded thumbnails never came");
        }
        f.applyFollow = seconds(start);
        turn(200);
        f.applyDelay = probe.takeWorst();
        for (const std::string& id : batch)
            if (!videos().find(id)->colorAdjustment) throw std::runtime_error("the batch did not reach the clips");
        f.peak = probe.peakResident();

        click(window->modeBar()->tab(DorvikMode::review), window->modeBar()->tab(DorvikMode::review)->rect().center());
        turn(100);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    f.afterClose = residentBytes();
    colourServices.reset();
    f.afterServices = residentBytes();
    // What the allocator still holds of freed memory, given back: a figure that drops here was no leak.
    ::malloc_trim(0);
    f.afterTrim = residentBytes();
    return f;
}

void print(const std::vector<Figures>& runs) {
    char load[64] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, file)) load[0] = 0;
        std::fclose(file);
        load[std::strcspn(load, "\n")] = 0;
    }
    std::printf("\ncolour workspace (load average %s)", load);
    std::printf("\n%-44s", "clips / list rows");
    for (const Figures& f : runs) std::printf("  %9d / %-9d", f.clips, f.rows);
    const auto line = [&](const char* what, const char* target, auto value) {
        std::printf("\n%-44s", what);
        for (const Figures& f : runs) std::printf("  %21.2f", value(f));
        std::printf("  (%s)", target);
    };
    line("switch Review -> Colour, ms", "<= 1000", [](const Figures& f) { return f.switchTime * 1e3; });
    line("  worst GUI delay, ms", "-", [](const Figures& f) { return f.switchDelay * 1e3; });
    line("tick (Ctrl-click) p50, ms", "-", [](const Figures& f) { return f.tick.median * 1e3; });
    line("tick (Ctrl-click) p95, ms", "<= 16", [](const Figures& f) { return f.tick.p95 * 1e3; });
    line("  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.tickDelay * 1e3; });
    line("row click (focus change) p50, ms", "-", [](const Figures& f) { return f.click.median * 1e3; });
    line("row click (focus change) p95, ms", "<= 16", [](const Figures& f) { return f.click.p95 * 1e3; });
    line("  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.clickDelay * 1e3; });
    line("subclip row click p95, ms", "<= 16", [](const Figures& f) { return f.subclipClick.p95 * 1e3; });
    line("  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.subclipDelay * 1e3; });
    line("slider step to sidebar repaint p50, ms", "-", [](const Figures& f) { return f.slider.median * 1e3; });
    line("slider step to sidebar repaint p95, ms", "<= 16", [](const Figures& f) { return f.slider.p95 * 1e3; });
    line("  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.sliderDelay * 1e3; });
    line("apply to 100 ticked: click returns, ms", "<= 100", [](const Figures& f) { return f.applyReturn * 1e3; });
    line("  graded thumbnails written, s", "background", [](const Figures& f) { return f.applyFollow; });
    line("  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.applyDelay * 1e3; });
    line("resident before the window, MB", "-", [](const Figures& f) { return f.before / 1e6; });
    line("resident with Review shown, MB", "-", [](const Figures& f) { return f.review / 1e6; });
    line("peak while Colour shown, MB", "<= Review + 67.1", [](const Figures& f) { return f.peak / 1e6; });
    line("after the window closed, MB", "<= 1.1 x before", [](const Figures& f) { return f.afterClose / 1e6; });
    line("  and the colour services gone, MB", "<= 1.1 x before", [](const Figures& f) { return f.afterServices / 1e6; });
    line("  and freed memory given back, MB", "-", [](const Figures& f) { return f.afterTrim / 1e6; });
    std::printf("\n");
}

void phases(int clips, int steps, const fs::path& root, AppPreferences& preferences, Settings& settings,
            CommandBus& bus, TextScaler& scaler) {
    std::vector<Figures> runs;
    for (const int size : {std::min(1'000, clips), clips}) {
        if (!runs.empty() && runs.back().clips == size) continue;
        runs.push_back(run(size, steps, root, preferences, settings, bus, scaler));
    }
    print(runs);
}

}  // namespace colour

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clips = argc > 1 ? std::max(10, std::atoi(argv[1])) : 20'000;
    const int steps = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-workspace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;
    try {
        Settings settings{QString::fromStdString((folder / "prefs.conf").string())};
        AppPreferences preferences{settings};
        CommandBus bus;
        TextScaler scaler;
        const double bare = residentBytes();
        bench::BenchStore store(makeProject(clips, folder));
        std::size_t subclips = 0;
        for (const VideoItem& c : store.project()->videos) subclips += c.subclips.size();
        const double loaded = residentBytes();

        // Open: a fresh window each run; the first one's memory is the one reported.
        const int opens = 5;
        std::vector<double> openTimes;
        double held = 0;
        for (int run = 0; run < opens; ++run) {
            const double before = residentBytes();
            const auto start = Clock::now();
            Window w(store, preferences, bus, scaler);
            w.window->show();
            if (!untilPainted(*w.watch)) throw std::runtime_error("the list never painted");
            openTimes.push_back(seconds(start));
            if (run == 0) held = residentBytes() - before;
        }
        const double afterClose = residentBytes();

        Window w(store, preferences, bus, scaler);
        w.window->show();
        if (!untilPainted(*w.watch)) throw std::runtime_error("the list never painted");
        QListView* list = w.list();
        ProjectLoadedView& state = w.window->state();
        const auto& rows = w.window->reviewWorkspace()->clipList()->rows();
        if (rows.rowCount() != int(clips + subclips)) throw std::runtime_error("the list lacks rows");

        // One step down: a click on the row under the current one (scrolled into view first, untimed).
        std::vector<double> stepTimes;
        for (int row = 1; row <= steps; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            list->scrollTo(index);
            QApplication::processEvents();
            const QRect r = list->visualRect(index);
            w.watch->painted = false;
            const auto start = Clock::now();
            click(list->viewport(), QPoint(r.center().x(), r.top() + 12));
            if (!untilPainted(*w.watch)) throw std::runtime_error("a step never repainted");
            stepTimes.push_back(seconds(start));
        }
        if (!state.reviewState().selectedVideoId()) throw std::runtime_error("the steps selected nothing");

        // Rating keys on the selected clip (not on a subclip): each is an edit of the project.
        state.exitSubclip();
        QWidget* content = w.window->content();
        content->setFocus();
        QApplication::processEvents();
        std::vector<double> keyTimes;
        const std::string selected = *state.reviewState().selectedVideoId();
        for (int i = 0; i < steps; ++i) {
            const int rating = 1 + i % 5;
            w.watch->painted = false;
            const auto start = Clock::now();
            pressKey(content, Qt::Key_0 + rating, QString::number(rating));
            if (!untilPainted(*w.watch)) throw std::runtime_error("a key press never repainted");
            keyTimes.push_back(seconds(start));
        }
        const auto at = store.project()->videos.indexOf(selected);
        if (!at || store.project()->videos[*at].rating != 1 + (steps - 1) % 5)
            throw std::runtime_error("the rating keys did not reach the clip");

        const Spread open = spreadOf(openTimes), step = spreadOf(stepTimes), key = spreadOf(keyTimes);
        std::printf("%d clips, %zu subclips, %d list rows\n", clips, subclips, rows.rowCount());
        std::printf("open to first painted list: median %8.1f ms, worst %8.1f ms  (target <= 1000 ms)\n",
                    open.median * 1e3, open.worst * 1e3);
        std::printf("one step down (click):      median %8.2f ms, p95 %8.2f ms, worst %8.2f ms  (target p95 <= 16 ms)\n",
                    step.median * 1e3, step.p95 * 1e3, step.worst * 1e3);
        std::printf("rating key press:           median %8.2f ms, p95 %8.2f ms, worst %8.2f ms  (target p95 <= 16 ms)\n",
                    key.median * 1e3, key.p95 * 1e3, key.worst * 1e3);
        std::printf("memory: project in the store %.1f MB, first window holds %.1f MB, %.1f MB above the "
                    "loaded project after %d windows closed\n",
                    (loaded - bare) / 1e6, held / 1e6, (afterClose - loaded) / 1e6, opens);

        colour::phases(clips, steps, folder, preferences, settings, bus, scaler);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
