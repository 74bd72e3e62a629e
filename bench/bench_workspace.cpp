// The workspace window over a project of clips with two subclips each (1,000 and 20,000 clips by default, side by
// side), offscreen, with a thumbnail JPEG in the cache folder for every clip and subclip as an import leaves them
// and one short clip of real media behind every clip. Each mode is a phase of its own:
// - review: the time from a loaded project to the first painted clip list (five windows, each closed before the
//   next opens; the closes' worst delay is printed on its own), one step down the list (a click on the row under
//   the current one) and one review key press (a rating key, an edit of the project);
// - reframe: switching to the mode until its sidebar has painted, a tick (Ctrl-click), a row click and a focus
//   change (the selected clip changes elsewhere) on rows near the end of the list, and a hundred ticks in a row;
// - transcript: switching to the mode until its clip picker has painted, and choosing a clip near the end of the
//   picker's menu;
// and for reframe and transcript, going back to Review until its list has painted: three times right after the
// switch, and once after the mode's actions moved the selected clip.
// Every action is timed until what it changed has repainted and the event loop is idle (nothing posted and no
// zero-interval timer left, the refreshes that what ran queued included). For every phase the GUI
// thread's worst delay is printed: a zero-delay call posted to it every 10 ms from another thread, and the time
// until it ran. Resident memory is printed with the window in each mode (the peak, sampled every 10 ms, while
// Review is in use and while reframe and transcript are shown) and after it closed; a first window over a small
// project goes through every mode before anything is measured, and what it left is printed on its own.
// Targets: open and every switch <= 1 s; a step, key press, tick, click, focus change or picker choice <= 16 ms
// (p95); the worst GUI delay <= 100 ms; memory while another mode is shown <= Review's peak plus the thumbnail
// cache's limit, and after the window closed within 10 % of before it opened. A figure beyond its
// target is marked ABOVE TARGET and the program exits with 1.
// Usage: bench_workspace [clip counts, default 1000,20000] [steps, default 100]; runs on the offscreen platform.
//        bench_workspace --write-project FOLDER CLIPS [EVERY Nth CLIP A SELECT, default 5] writes such a project.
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
#include "kit/views/Style.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/views/ReframeClipSidebar.h"
#include "reframe_ui/views/ReframeModeView.h"
#include "review/ReviewState.h"
#include "review/ThumbnailCache.h"
#include "store/AppPreferences.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectStore.h"
#include "transcript_ui/views/TranscriptModeView.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ProjectWorkspaceWindow.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QThreadPool>
#include <QToolButton>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>


namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using Clock = std::chrono::steady_clock;

// Reviewed footage: every clip has two subclips, one labelled; ratings, flags and tags vary. Every clip plays
// `media`.
Project makeProject(int clips, const fs::path& folder, const fs::path& media, int selectEvery = 5) {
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
        c.sourcePath = media.empty() ? c.parentFolder + "/" + c.fileName : media.string();
        c.durationSeconds = 12.5 + double(i % 100);
        c.width = 3840, c.height = 2160, c.fps = 23.976, c.codec = "apch";
        c.thumbnailPath = "thumbnails/" + c.id + ".jpg";
        c.rating = i % 6, c.favorite = i % 7 == 0, c.reviewed = i % 2 == 0, c.hasSpeech = i % 3 == 0;
        c.selectedForExport = i % selectEvery == 0;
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

// Lets what a closed window left behind finish: reads still in flight, deferred deletions, and whatever the
// application does once the event loop turns after a close.
void settleAfterClose() {
    background::waitForPool();
    background::settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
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

// One small JPEG, hard-linked as the thumbnail of every clip and subclip, where an import leaves them.
void writeThumbnails(const Project& project) {
    const fs::path cache = project_cache::folder(project.filePath);
    const fs::path original = cache / "thumbnail-original.jpg";
    fs::create_directories(cache);
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor(70, 110, 140));
    if (!image.save(QString::fromStdString(original.string()), "JPG", 80)) throw std::runtime_error("cannot write a JPEG");
    const auto link = [&original](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::error_code ec;
        fs::create_hard_link(original, file, ec);
        if (ec && ec != std::errc::file_exists) throw std::runtime_error("cannot link " + file.string());
    };
    for (const VideoItem& clip : project.videos) {
        link(cache / *clip.thumbnailPath);
        for (const Subclip& sub : clip.subclips) link(cache / project_cache::subclipThumbnail(sub.id));
    }
}

// A short clip of real media, or nothing when the `ffmpeg` command is missing.
fs::path writeMedia(const fs::path& folder) {
    const fs::path file = folder / "take.mp4";
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x360:rate=24 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000 -t 2 -c:v libx264 -pix_fmt yuv420p -c:a aac '" +
                                file.string() + "'";
    return std::system(command.c_str()) == 0 && fs::exists(file) ? file : fs::path();
}

// Objects whose events are no work of the window's: the delay probe's receiver, the idle wait's marker.
std::vector<const QObject*>& quietObjects() {
    static std::vector<const QObject*> objects;
    return objects;
}

// The GUI thread's worst delay: another thread posts it a zero-delay call every 10 ms, and the call notes how
// late it ran. start() begins a phase once the calls queued before it have run. The same thread samples the
// resident memory at that pace, for the peak a phase reached.
class GuiDelayProbe {
public:
    GuiDelayProbe() {
        quietObjects().push_back(&receiver_);
        thread_ = std::thread([this] {
            while (!stop_) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    &receiver_, [this, posted] { worst_ = std::max(worst_, seconds(posted)); }, Qt::QueuedConnection);
                const double rss = residentBytes();
                for (double seen = peak_; rss > seen && !peak_.compare_exchange_weak(seen, rss);) {}
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~GuiDelayProbe() {
        stop_ = true;
        thread_.join();
        QApplication::processEvents();
        std::erase(quietObjects(), &receiver_);
    }
    void start() {
        QApplication::processEvents();
        worst_ = 0;
    }
    // Seconds; GUI thread only.
    double worst() {
        QApplication::processEvents();
        return worst_;
    }
    // The worst delay since the last start or take, in seconds; the next phase starts from here.
    double takeWorst() {
        const double w = worst();
        worst_ = 0;
        return w;
    }
    // Counts `worst` seconds in the phase under way, as if it had been seen in it.
    void carry(double worst) { worst_ = std::max(worst_, worst); }
    double peakResident() const { return peak_; }
    void resetPeak() { peak_ = residentBytes(); }

private:
    QObject receiver_;
    double worst_ = 0;
    std::atomic<double> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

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

// Counts the events the GUI thread delivers, but to the quiet objects and the timers that wait (a poll, an
// animation's frame, a debounce): what is left is work that what ran before queued.
class WorkCount : public QObject {
public:
    WorkCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~WorkCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int take() { return std::exchange(count_, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (std::find(quietObjects().begin(), quietObjects().end(), watched) != quietObjects().end()) return false;
        if (event->type() == QEvent::Timer && waits(watched, static_cast<QTimerEvent*>(event)->timerId())) return false;
        ++count_;
        return false;
    }

private:
    static bool waits(QObject* object, int id) {
        for (const QAbstractEventDispatcher::TimerInfo& timer : QAbstractEventDispatcher::instance()->registeredTimers(object))
            if (timer.timerId == id) return timer.interval > 0;
        return false;
    }
    int count_ = 0;
};

// Runs the event loop until it is idle: a round puts a marker behind everything queued and runs until the
// marker's turn, and rounds go on until one delivered nothing else, so that a refresh queued by a handler, the
// one that one queued, and zero-interval timers are all done. Deletions left for later run as they do once an
// input's handler returns to the event loop: the benchmark's calls come from outside any loop, where they would
// wait for the window to close.
void untilIdle() {
    WorkCount work;
    QObject marker;
    quietObjects().push_back(&marker);
    const auto start = Clock::now();
    for (bool idle = false; !idle;) {
        bool reached = false;
        QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents(QEventLoop::AllEvents);
        }
        idle = work.take() == 0;
        if (!idle && seconds(start) > 10) {
            std::erase(quietObjects(), &marker);
            throw std::runtime_error("the event loop stayed busy for 10 s");
        }
    }
    std::erase(quietObjects(), &marker);
}

// Runs the event loop until the watched widget has painted; false when it never paints.
bool untilFirstPaint(PaintWatch& watch) {
    const auto start = Clock::now();
    while (!watch.painted) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents);
        if (seconds(start) > 10) return false;
    }
    return true;
}

// Runs the event loop until the watched widget has painted and then until it is idle; false when it never paints.
bool untilPainted(PaintWatch& watch) {
    if (!untilFirstPaint(watch)) return false;
    untilIdle();
    return true;
}

// What a window is built from; it outlives the windows.
struct Services {
    explicit Services(const fs::path& folder)
        : settings(QString::fromStdString((folder / "prefs.conf").string())),
          preferences(settings),
          reframePreferences(settings, folder) {}
    // Nothing is enqueued here; a render would end at once.
    static ReframeQueueService::Renderer noRender() {
        return [](ReframeExportService::Input input, std::shared_ptr<CancelToken>,
                  std::function<void(double)>) -> QCoro::Task<fs::path> { co_return input.destination; };
    }
    Settings settings;
    AppPreferences preferences;
    ReframePreferences reframePreferences;
    CommandBus bus;
    TextScaler scaler;
};

struct Window {
    Window(ProjectStore& store, Services& s) {
        ProjectWorkspaceWindow::Services services{store, s.preferences};
        services.commands = &s.bus;
        services.scaler = &s.scaler;
        services.reframeRender = Services::noRender();
        services.reframePreferences = &s.reframePreferences;
        window = std::make_unique<ProjectWorkspaceWindow>(std::move(services));
        view_style::applyDarkPalette(window.get());
        window->resize(1280, 760);
        watch = std::make_unique<PaintWatch>(list()->viewport());
    }
    ~Window() {
        background::waitForPool();
        QApplication::processEvents();
        window.reset();
        background::waitForPool();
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

void click(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local(at), global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

void pressKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

std::string text(const char* format, double a, double b = 0, double c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

std::string spreadText(const Spread& s) {
    return text("%.2f / %.2f / %.2f ms", s.median * 1e3, s.p95 * 1e3, s.worst * 1e3);
}

// Every figure by the clip count it was measured at, printed side by side once all runs are done.
class Figures {
public:
    // `met`: whether the value is within its target.
    void add(const std::string& line, int clips, std::string value, std::string target = {}, bool met = true) {
        auto [it, added] = rows_.try_emplace(line);
        if (added) order_.push_back(line);
        it->second.values[clips] = std::move(value);
        if (!target.empty()) it->second.target = std::move(target);
        it->second.met = it->second.met && met;
        allMet_ = allMet_ && met;
    }
    bool allMet() const { return allMet_; }
    void print(const std::vector<int>& counts) const {
        std::printf("%-52s", "");
        for (const int n : counts) std::printf(" %30s", (std::to_string(n) + " clips").c_str());
        std::printf("  target\n");
        for (const std::string& line : order_) {
            const Row& row = rows_.at(line);
            std::printf("%-52s", line.c_str());
            for (const int n : counts) {
                const auto v = row.values.find(n);
                std::printf(" %30s", v == row.values.end() ? "-" : v->second.c_str());
            }
            std::printf("  %s%s\n", row.target.c_str(), row.met ? "" : "  ABOVE TARGET");
        }
    }

private:
    struct Row {
        std::map<int, std::string> values;
        std::string target;
        bool met = true;
    };
    std::vector<std::string> order_;
    std::map<std::string, Row> rows_;
    bool allMet_ = true;
};

// Times `action` until `watch` sees a paint; throws with `what` when nothing repaints.
double timeUntilPainted(PaintWatch& watch, const std::function<void()>& action, const char* what) {
    watch.painted = false;
    const auto start = Clock::now();
    action();
    if (!untilPainted(watch)) throw std::runtime_error(std::string(what) + " never repainted");
    return seconds(start);
}

// What a mode other than Review may add to resident memory: the images the thumbnail cache may hold.
constexpr double kThumbnailCacheLimit = double(ThumbnailCache::kDefaultByteLimit);

// One run at one clip count: the store, the window and where its figures go.
struct Run {
    int clips;
    int steps;
    ProjectStore& store;
    Window& w;
    GuiDelayProbe& probe;
    Figures& figures;
    double reviewInUse = 0;  // the peak resident bytes while Review was in use

    void add(const std::string& line, std::string value, std::string target = {}, bool met = true) {
        figures.add(line, clips, std::move(value), std::move(target), met);
    }
    // p50/p95/max of an action whose p95 must stay within 16 ms.
    void addActions(const std::string& line, const Spread& s) {
        add(line + " p50/p95/max", spreadText(s), "p95 <= 16 ms", s.p95 <= 0.016);
    }
    void addDelay(const std::string& phase) {
        const double worst = probe.worst();
        add(phase + ": worst GUI delay", text("%.1f ms", worst * 1e3), "<= 100 ms", worst <= 0.1);
    }
    void addMemory(const std::string& when) { add("resident: " + when, text("%.0f MB", residentBytes() / 1e6)); }
    // The peak resident memory since the probe's peak was last reset, against Review's figure.
    void addPeakWhileShown(const std::string& mode) {
        const double peak = std::max(probe.peakResident(), residentBytes());
        add("resident: peak while " + mode + " shown", text("%.0f MB (%+.0f)", peak / 1e6, (peak - reviewInUse) / 1e6),
            text("<= review in use + %.1f MB", kThumbnailCacheLimit / 1e6), peak <= reviewInUse + kThumbnailCacheLimit);
    }
    // A click on the Review tab, timed until the clip list has painted and the event loop is idle; its worst
    // delay is kept apart from the phase's, which goes on from before it.
    void backToReview() {
        const double phaseWorst = probe.takeWorst();
        QAbstractButton* tab = w.window->modeBar()->tab(DorvikMode::review);
        returns.push_back(timeUntilPainted(*w.watch, [tab] { click(tab, tab->rect().center()); }, "the return to review"));
        returnWorst = std::max(returnWorst, probe.takeWorst());
        probe.carry(phaseWorst);
    }
    // The returns to Review from `mode` since the last call.
    void addReturns(const std::string& mode) {
        const Spread spread = spreadOf(std::exchange(returns, {}));
        add(mode + ": back to review p50/p95/max", spreadText(spread), "<= 1000 ms", spread.worst <= 1.0);
        const double worst = std::exchange(returnWorst, 0);
        add(mode + ": back to review: worst GUI delay", text("%.1f ms", worst * 1e3), "<= 100 ms", worst <= 0.1);
    }
    std::vector<double> returns{};
    double returnWorst = 0;
};

// Switches from review to `mode` and back three times, each way timed until the widget that shows it (`shown`
// gives the mode's once its screen is built) has painted and the event loop is idle; the window is left in
// the mode.
void timeSwitches(Run& r, DorvikMode mode, const std::string& name, const std::function<QWidget*()>& shown) {
    std::vector<double> switches;
    double worst = 0;
    r.probe.start();
    r.probe.resetPeak();
    for (int run = 0; run < 3; ++run) {
        if (run > 0) r.backToReview();
        r.probe.takeWorst();
        const auto start = Clock::now();
        QAbstractButton* tab = r.w.window->modeBar()->tab(mode);
        click(tab, tab->rect().center());
        QWidget* target = shown();
        if (!target) throw std::runtime_error("the " + name + " workspace did not open");
        PaintWatch painted(target);
        if (!untilPainted(painted)) throw std::runtime_error("the " + name + " workspace never painted");
        switches.push_back(seconds(start));
        worst = std::max(worst, r.probe.takeWorst());
    }
    const Spread spread = spreadOf(switches);
    r.add(name + ": switch from review p50/p95/max", spreadText(spread), "<= 1000 ms", spread.worst <= 1.0);
    r.add(name + ": switch: worst GUI delay", text("%.1f ms", worst * 1e3), "<= 100 ms", worst <= 0.1);
    r.addMemory(name + " open");
}

// Steps down the list (a click on the next row) and rating keys on the selected clip, an edit each.
void reviewPhases(Run& r) {
    QListView* list = r.w.list();
    ProjectLoadedView& state = r.w.window->state();
    r.probe.start();
    std::vector<double> stepTimes;
    for (int row = 1; row <= r.steps; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        untilIdle();
        const QRect rect = list->visualRect(index);
        stepTimes.push_back(timeUntilPainted(
            *r.w.watch, [&] { click(list->viewport(), QPoint(rect.center().x(), rect.top() + 12)); }, "a step"));
    }
    if (!state.reviewState().selectedVideoId()) throw std::runtime_error("the steps selected nothing");
    r.addActions("review: one step down (click)", spreadOf(stepTimes));
    r.addDelay("review: steps");

    // Rating keys on the selected clip (not on a subclip): each is an edit of the project.
    state.exitSubclip();
    QWidget* content = r.w.window->content();
    content->setFocus();
    r.probe.start();
    std::vector<double> keyTimes;
    const std::string selected = *state.reviewState().selectedVideoId();
    for (int i = 0; i < r.steps; ++i) {
        const int rating = 1 + i % 5;
        keyTimes.push_back(timeUntilPainted(
            *r.w.watch, [&] { pressKey(content, Qt::Key_0 + rating, QString::number(rating)); }, "a key press"));
    }
    const auto at = r.store.project()->videos.indexOf(selected);
    if (!at || r.store.project()->videos[*at].rating != 1 + (r.steps - 1) % 5)
        throw std::runtime_error("the rating keys did not reach the clip");
    r.addActions("review: rating key press", spreadOf(keyTimes));
    r.addDelay("review: keys");
}

// Switches to the reframe workspace, then ticks, clicks and focus changes on rows near the end of its sidebar.
void reframePhases(Run& r) {
    timeSwitches(r, DorvikMode::reframe, "reframe", [&r]() -> QWidget* {
        ReframeModeView* screen = r.w.window->reframeWorkspace();
        return screen ? screen->sidebar()->list() : nullptr;
    });
    ReframeModeView* screen = r.w.window->reframeWorkspace();

    ReframeClipSidebar* sidebar = screen->sidebar();
    QListView* view = sidebar->listView();
    PaintWatch watch(sidebar->list());
    const int rows = int(sidebar->rows().size());
    if (rows < r.clips) throw std::runtime_error("the reframe sidebar lacks rows");
    // The rows the actions land on: the last ones, one clip row each, from the end upwards.
    std::vector<int> targets;
    for (int row = rows - 1; row >= 0 && int(targets.size()) < r.steps; --row)
        if (!sidebar->rows()[std::size_t(row)].subclip) targets.push_back(row);
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        view->scrollTo(view->model()->index(row, 0));
        untilIdle();
        const QRect rect = sidebar->rowRect(std::size_t(row));
        return timeUntilPainted(watch, [&] { click(sidebar->list(), rect.center(), modifiers); }, "a sidebar row");
    };

    r.probe.start();
    std::vector<double> ticks;
    for (const int row : targets) ticks.push_back(clickRow(row, Qt::ControlModifier));
    r.addActions("reframe: tick (Ctrl-click) near the end", spreadOf(ticks));
    double all = 0;
    for (const double t : ticks) all += t;
    r.add("reframe: " + std::to_string(ticks.size()) + " ticks in all", text("%.1f ms", all * 1e3));
    r.addDelay("reframe: ticks");

    r.probe.start();
    std::vector<double> clicks;
    for (const int row : targets) clicks.push_back(clickRow(row, Qt::NoModifier));
    r.addActions("reframe: row click near the end", spreadOf(clicks));
    r.addDelay("reframe: row clicks");

    // The selected clip changes elsewhere (a key of the window, another screen): the sidebar's open row moves.
    ReviewState& review = r.w.window->state().reviewState();
    r.probe.start();
    std::vector<double> focus;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const int row = targets[(i + 1) % targets.size()];
        view->scrollTo(view->model()->index(row, 0));
        untilIdle();
        const std::string id = sidebar->rows()[std::size_t(row)].clip->id;
        focus.push_back(timeUntilPainted(watch, [&] { review.setSelectedVideoId(id); }, "a focus change"));
    }
    r.addActions("reframe: focus change near the end", spreadOf(focus));
    r.addDelay("reframe: focus changes");
    r.addPeakWhileShown("reframe");
    r.backToReview();
    r.addReturns("reframe");
}

// Switches to the transcript workspace, then chooses clips near the end of its clip picker.
void transcriptPhases(Run& r) {
    const auto pickerOf = [&r]() -> QToolButton* {
        TranscriptModeView* screen = r.w.window->transcriptWorkspace();
        return screen ? screen->findChild<QToolButton*>(QStringLiteral("transcriptClipPicker")) : nullptr;
    };
    timeSwitches(r, DorvikMode::transcript, "transcript", pickerOf);
    // The menu is built in slices while the screen is live; opened as soon as the screen has painted, the
    // opening finishes what is left.
    r.backToReview();
    QAbstractButton* tab = r.w.window->modeBar()->tab(DorvikMode::transcript);
    click(tab, tab->rect().center());
    QToolButton* picker = pickerOf();
    if (!picker) throw std::runtime_error("the transcript workspace did not open");
    PaintWatch watch(picker);
    if (!untilFirstPaint(watch)) throw std::runtime_error("the transcript workspace never painted");
    const auto opening = Clock::now();
    emit picker->menu()->aboutToShow();
    const double complete = seconds(opening);
    untilIdle();
    r.add("transcript: picker menu complete on opening", text("%.1f ms", complete * 1e3), "<= 100 ms", complete <= 0.1);
    const QList<QAction*> actions = picker->menu()->actions();
    if (actions.size() < 2) throw std::runtime_error("the transcript picker lists no clips");
    r.probe.start();
    std::vector<double> choices;
    for (int i = 0; i < std::min<int>(r.steps, int(actions.size())); ++i) {
        QAction* chosen = picker->menu()->actions()[actions.size() - 1 - i];
        choices.push_back(timeUntilPainted(watch, [chosen] { chosen->trigger(); }, "a picker choice"));
    }
    r.addActions("transcript: choose a clip near the end", spreadOf(choices));
    r.addDelay("transcript: picker choices");
    r.addPeakWhileShown("transcript");
    r.backToReview();
    r.addReturns("transcript");
}

void runAt(int clips, int steps, const fs::path& folder, const fs::path& media, Figures& figures) {
    Services services(folder);
    GuiDelayProbe probe;
    const double bare = residentBytes();
    const Project project = makeProject(clips, folder, media);
    writeThumbnails(project);
    bench::BenchStore store(project);
    std::size_t subclips = 0;
    for (const VideoItem& c : store.project()->videos) subclips += c.subclips.size();
    const double loaded = residentBytes();
    figures.add("subclips", clips, std::to_string(subclips));

    // Open: a fresh window each run; the first one's memory is the one reported.
    // Each window is closed before the next opens; the closes' delays are kept apart from the opens'.
    const int opens = 5;
    std::vector<double> openTimes;
    double held = 0, openDelay = 0, closeDelay = 0;
    probe.start();
    for (int run = 0; run < opens; ++run) {
        const double before = residentBytes();
        const auto start = Clock::now();
        std::optional<Window> w(std::in_place, store, services);
        w->window->show();
        if (!untilPainted(*w->watch)) throw std::runtime_error("the list never painted");
        openTimes.push_back(seconds(start));
        openDelay = std::max(openDelay, probe.takeWorst());
        if (run == 0) held = residentBytes() - before;
        w.reset();
        untilIdle();
        closeDelay = std::max(closeDelay, probe.takeWorst());
    }
    const double afterOpens = residentBytes();
    const Spread open = spreadOf(openTimes);
    figures.add("review: open to first painted list p50/max", clips,
                text("%.1f / %.1f ms", open.median * 1e3, open.worst * 1e3), "<= 1000 ms", open.worst <= 1.0);
    figures.add("review: open: worst GUI delay", clips, text("%.1f ms", openDelay * 1e3), "<= 100 ms",
                openDelay <= 0.1);
    figures.add("review: close: worst GUI delay", clips, text("%.1f ms", closeDelay * 1e3), "<= 100 ms",
                closeDelay <= 0.1);
    figures.add("resident: project in the store", clips, text("%.0f MB", (loaded - bare) / 1e6));
    figures.add("resident: first window holds", clips, text("%.0f MB", held / 1e6));
    figures.add("resident: above the project after 5 windows closed", clips,
                text("%.0f MB", (afterOpens - loaded) / 1e6));

    const double beforeWindow = residentBytes();
    {
        Window w(store, services);
        w.window->show();
        if (!untilPainted(*w.watch)) throw std::runtime_error("the list never painted");
        if (w.window->reviewWorkspace()->clipList()->rows().rowCount() != int(clips + subclips))
            throw std::runtime_error("the list lacks rows");
        Run run{clips, steps, store, w, probe, figures};
        run.add("resident: before the window opened", text("%.0f MB", beforeWindow / 1e6));
        run.addMemory("review open");
        // Review in use: clips stepped through and shown in the player, as the other modes show them.
        run.probe.resetPeak();
        reviewPhases(run);
        run.reviewInUse = std::max(run.probe.peakResident(), residentBytes());
        run.add("resident: peak while review in use", text("%.0f MB", run.reviewInUse / 1e6));
        reframePhases(run);
        transcriptPhases(run);
    }
    settleAfterClose();
    const double closed = residentBytes();
    figures.add("resident: after the window closed", clips,
                text("%.0f MB (%+.1f %%)", closed / 1e6, (closed - beforeWindow) / beforeWindow * 100),
                "within 10 % of before it opened", closed <= beforeWindow * 1.1);
}

// A window over a small project through every mode once, closed again, before anything is measured: what the
// first window of a process leaves for good (the libraries' code paged in, the toolkit's caches of glyphs and
// icons) is not what a window holds. Returns the resident memory it left.
double warmUp(const fs::path& folder, const fs::path& media) {
    Services services(folder);
    const double before = residentBytes();
    {
        const Project project = makeProject(20, folder, media);
        writeThumbnails(project);
        bench::BenchStore store(project);
        GuiDelayProbe probe;
        Figures discarded;
        Window w(store, services);
        w.window->show();
        if (!untilPainted(*w.watch)) throw std::runtime_error("the warm-up list never painted");
        Run run{20, 5, store, w, probe, discarded};
        reviewPhases(run);
        reframePhases(run);
        transcriptPhases(run);
    }
    settleAfterClose();
    return residentBytes() - before;
}

std::vector<int> clipCounts(const char* arg) {
    std::vector<int> counts;
    std::stringstream list(arg ? arg : "1000,20000");
    for (std::string item; std::getline(list, item, ',');) counts.push_back(std::max(10, std::atoi(item.c_str())));
    return counts;
}

}  // namespace

// The colour workspace over the same kind of project, every clip and subclip with its thumbnail JPEG in the
// cache folder as an import leaves them, at 1,000 clips and at the full size side by side. Phases: the switch
// from Review to Colour, a tick (Ctrl-click), a row click (a focus change) and a subclip row click at rows
// spread over the whole list, an exposure slider step until the sidebar has repainted the focused clip's row, a
// grade applied to 100 ticked clips (until the click returns, then until their graded thumbnails are written
// in the background), and the switch back to Review. Each phase prints the GUI thread's worst delay: a
// zero-timer posted from another thread every 10 ms, measured from posting to running. Memory: resident before the window opened, with Review shown,
// the peak while Colour was shown (sampled every 10 ms), and after the window closed.
// Targets: switch <= 1 s each way; tick, click, slider step p95 <= 16 ms; apply returns <= 100 ms; worst delay
// <= 100 ms in every phase; peak <= Review + the thumbnail cache's limit; after close within 10 % of before.
// Every action is timed until it has repainted and the event loop is idle.
namespace colour {

struct Figures {
    int clips = 0, rows = 0;
    double switchTime = 0, switchDelay = 0, returnTime = 0, returnDelay = 0;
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
    Project project = makeProject(clips, folder, fs::path());  // no media: the sidebar, not the player, is measured
    writeThumbnails(project);
    bench::BenchStore store(std::move(project));
    // The application's colour services, which outlive the window (their grade cache is bounded).
    struct Services {
        Services(const fs::path& folder, Settings& settings) : luts(folder / "LUTs"), colors(pool, luts), presets(settings, folder) {}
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
    background::waitForPool();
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
        // `shown` is the row brought into view first: a subclip's click shows as its parent row's focus.
        const auto timedClick = [&](int row, Qt::KeyboardModifiers modifiers, int shown = -1) {
            const QModelIndex index = rows.index(row);
            if (shown >= 0) list->scrollTo(rows.index(shown), QAbstractItemView::PositionAtTop);
            list->scrollTo(index);
            untilIdle();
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
            times.push_back(timedClick(sidebar->rowOf(id, clip->subclips.back().id), Qt::NoModifier, sidebar->rowOf(id)));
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

        // Colour -> Review.
        turn(100);
        probe.takeWorst();
        QAbstractButton* review = window->modeBar()->tab(DorvikMode::review);
        reviewPaint.painted = false;
        start = Clock::now();
        click(review, review->rect().center());
        if (!untilPainted(reviewPaint)) throw std::runtime_error("the review list never painted again");
        f.returnTime = seconds(start);
        f.returnDelay = probe.takeWorst();
        turn(100);
        background::waitForPool();
        QApplication::processEvents();
        window.reset();
        settleAfterClose();
    }
    f.afterClose = residentBytes();
    colourServices.reset();
    f.afterServices = residentBytes();
    // What the allocator still holds of freed memory, given back: a figure that drops here was no leak.
    ::malloc_trim(0);
    f.afterTrim = residentBytes();
    return f;
}

// Prints the runs side by side; false when a figure is beyond its target.
bool print(const std::vector<Figures>& runs) {
    char load[64] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, file)) load[0] = 0;
        std::fclose(file);
        load[std::strcspn(load, "\n")] = 0;
    }
    std::printf("\ncolour workspace (load average %s)", load);
    std::printf("\n%-44s", "clips / list rows");
    for (const Figures& f : runs) std::printf("  %9d / %-9d", f.clips, f.rows);
    bool allMet = true;
    // `within(f, value)` says whether a run's value meets the target; none for a figure without one.
    const auto line = [&](const char* what, const std::string& target, auto value, auto within) {
        std::printf("\n%-44s", what);
        bool met = true;
        for (const Figures& f : runs) {
            std::printf("  %21.2f", value(f));
            met = met && within(f, value(f));
        }
        std::printf("  (%s)%s", target.c_str(), met ? "" : "  ABOVE TARGET");
        allMet = allMet && met;
    };
    const auto none = [](const Figures&, double) { return true; };
    const auto atMost = [](double limit) { return [limit](const Figures&, double v) { return v <= limit; }; };
    line(
        "switch Review -> Colour, ms", "<= 1000", [](const Figures& f) { return f.switchTime * 1e3; }, atMost(1000));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.switchDelay * 1e3; }, atMost(100));
    line(
        "switch Colour -> Review, ms", "<= 1000", [](const Figures& f) { return f.returnTime * 1e3; }, atMost(1000));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.returnDelay * 1e3; }, atMost(100));
    line(
        "tick (Ctrl-click) p50, ms", "-", [](const Figures& f) { return f.tick.median * 1e3; }, none);
    line(
        "tick (Ctrl-click) p95, ms", "<= 16", [](const Figures& f) { return f.tick.p95 * 1e3; }, atMost(16));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.tickDelay * 1e3; }, atMost(100));
    line(
        "row click (focus change) p50, ms", "-", [](const Figures& f) { return f.click.median * 1e3; }, none);
    line(
        "row click (focus change) p95, ms", "<= 16", [](const Figures& f) { return f.click.p95 * 1e3; }, atMost(16));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.clickDelay * 1e3; }, atMost(100));
    line(
        "subclip row click p95, ms", "<= 16", [](const Figures& f) { return f.subclipClick.p95 * 1e3; }, atMost(16));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.subclipDelay * 1e3; }, atMost(100));
    line(
        "slider step to sidebar repaint p50, ms", "-", [](const Figures& f) { return f.slider.median * 1e3; }, none);
    line(
        "slider step to sidebar repaint p95, ms", "<= 16", [](const Figures& f) { return f.slider.p95 * 1e3; },
        atMost(16));
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.sliderDelay * 1e3; }, atMost(100));
    line(
        "apply to 100 ticked: click returns, ms", "<= 100", [](const Figures& f) { return f.applyReturn * 1e3; },
        atMost(100));
    line(
        "  graded thumbnails written, s", "background", [](const Figures& f) { return f.applyFollow; }, none);
    line(
        "  worst GUI delay, ms", "<= 100", [](const Figures& f) { return f.applyDelay * 1e3; }, atMost(100));
    line(
        "resident before the window, MB", "-", [](const Figures& f) { return f.before / 1e6; }, none);
    line(
        "resident with Review shown, MB", "-", [](const Figures& f) { return f.review / 1e6; }, none);
    line(
        "peak while Colour shown, MB", text("<= Review + %.1f", kThumbnailCacheLimit / 1e6),
        [](const Figures& f) { return f.peak / 1e6; },
        [](const Figures& f, double v) { return v <= (f.review + kThumbnailCacheLimit) / 1e6; });
    const auto withinBefore = [](const Figures& f, double v) { return v <= 1.1 * f.before / 1e6; };
    line(
        "after the window closed, MB", "<= 1.1 x before", [](const Figures& f) { return f.afterClose / 1e6; },
        withinBefore);
    line(
        "  and the colour services gone, MB", "<= 1.1 x before", [](const Figures& f) { return f.afterServices / 1e6; },
        withinBefore);
    line(
        "  and freed memory given back, MB", "-", [](const Figures& f) { return f.afterTrim / 1e6; }, none);
    std::printf("\n");
    return allMet;
}

bool phases(int clips, int steps, const fs::path& root, AppPreferences& preferences, Settings& settings,
            CommandBus& bus, TextScaler& scaler) {
    std::vector<Figures> runs;
    for (const int size : {std::min(1'000, clips), clips}) {
        if (!runs.empty() && runs.back().clips == size) continue;
        runs.push_back(run(size, steps, root, preferences, settings, bus, scaler));
    }
    return print(runs);
}

}  // namespace colour

// Writes the benchmark's project as a file the application opens, with its thumbnails and one short clip of
// media in the project's own media folder, for trying the screens by hand at this size.
int writeProject(const fs::path& folder, int clips, int selectEvery) {
    fs::create_directories(folder / "media");
    const fs::path media = writeMedia(folder / "media");
    Project project = makeProject(clips, folder, media, selectEvery);
    // Whole clips only, so that the selects are the count asked for.
    std::vector<VideoItem> videos(project.videos.begin(), project.videos.end());
    for (VideoItem& clip : videos)
        for (Subclip& sub : clip.subclips) sub.selectedForExport = false;
    project.videos = ClipList(std::move(videos));
    writeThumbnails(project);
    ProjectFileIO io;
    QCoro::waitFor(io.save(project, fs::path(project.filePath), true));
    std::printf("%s: %d clips, %d selects\n", project.filePath.c_str(), clips, (clips + selectEvery - 1) / selectEvery);
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && std::string_view(argv[1]) == "--write-project")
        return writeProject(argv[2], std::max(1, std::atoi(argv[3])), argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
    const std::vector<int> counts = clipCounts(argc > 1 ? argv[1] : nullptr);
    const int steps = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
    const fs::path root = fs::temp_directory_path() / ("dorvik-bench-workspace-" + std::to_string(::getpid()));
    int status = 0;
    Figures figures;
    bool colourMet = true;
    try {
        fs::create_directories(root);
        const fs::path media = writeMedia(root);
        fs::create_directories(root / "warm-up");
        const double warm = warmUp(root / "warm-up", media);
        std::printf("a first window (20 clips, every mode) left %.0f MB resident for the process\n", warm / 1e6);
        for (const int clips : counts) {
            const fs::path folder = root / std::to_string(clips);
            fs::create_directories(folder);
            runAt(clips, steps, folder, media, figures);
        }
        if (media.empty()) std::printf("(no ffmpeg: the clips have no media)\n");
        // The colour phases run each size themselves, side by side, with the application's colour services.
        Settings settings(QString::fromStdString((root / "colour-prefs.conf").string()));
        AppPreferences preferences(settings);
        CommandBus bus;
        TextScaler scaler;
        colourMet = colour::phases(*std::max_element(counts.begin(), counts.end()), steps, root, preferences, settings,
                                   bus, scaler);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    if (std::ifstream load("/proc/loadavg"); load) {
        std::string line;
        std::getline(load, line);
        std::printf("load average: %s\n", line.c_str());
    }
    figures.print(counts);
    const bool met = colourMet && figures.allMet();
    std::printf("all targets %s\n", met ? "met" : "NOT met");
    if (!met) status = 1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
