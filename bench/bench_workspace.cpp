// The workspace window over a project of 20,000 clips and 40,000 subclips, offscreen: the time from a loaded
// project to the first painted clip list, the time one step down the list takes (a click on the row under the
// current one) and one review key press takes (a rating key on the selected clip, which edits the project),
// each until the list has repainted and the event loop is idle, and the memory the window holds.
// Targets: open <= 1 s, a step or a key press <= 16 ms (p95). No media and no thumbnails exist on disk, so
// the window is built without its player pane and the rows draw their placeholders.
// Usage: bench_workspace [clips, default 20000] [steps, default 200]; runs on the offscreen platform.
#include "BenchStore.h"
#include "app/CommandBus.h"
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

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QThreadPool>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
