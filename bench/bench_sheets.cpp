// The export sheet and the import's results stage at the size of a real shoot, driven as a user does, offscreen,
// then a card's whole road through the real sheets over a real store.
// The export sheet over a store of selected clips, none exported yet (a first export): opening it, choosing a
// folder, unticking "new only", the processed mode, a naming preset and one more clip flagged; the results stage
// with a scan's rows: shown with them, the rows arriving at a shown stage, one switch and a bulk switch. Each
// phase prints its GUI time (the step and the layout and paint it causes) and the GUI thread's worst delay (a
// timer due every 10 ms, late by that much at worst), for a smaller and the full size side by side.
// The road: a card of small generated clips (a camera XML sidecar beside every third) imported with Begin Import
// into a project on disk (its file, backups and approved folders real, saved by the application's saver), all of
// them flagged, exported and handed off, each run started from its sheet's button and shown on its sheet until
// the done stage; each prints the button's GUI time, the run's time and the worst delay over the whole run.
// The hand-off runs twice, on its sheet at the default size and maximised on the screen, and prints the worst delay
// within each step it reports (reserving and the stub, copying, writing the project, the done stage). Offscreen, the
// screen is 1920×1080 (the offscreen platform's own is 800×800), so that the maximised layouts are a common
// monitor's.
// Targets: every phase <= 100 ms of GUI time and <= 100 ms of delay at 1,000 selects or clips; every run of the
// road completes every clip; the screen the maximised sheets were timed on is 1920×1080. Any target missed makes
// the exit status 1.
// Usage: bench_sheets [full size, default 1000] [clips on the card, default the full size].
#include "BenchStore.h"
#include "BenchTiming.h"
#include "PeerRun.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/engine/LogFormatDetectionService.h"
#include "handoff/SelectsHandoffEngine.h"
#include "import/MetadataProbeService.h"
#include "import_ui/ImportViewModel.h"
#include "import_ui/views/ImportView.h"
#include "import_ui/views/ResultsStageView.h"
#include "kit/views/Style.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "output_ui/views/DoneRowsList.h"
#include "output_ui/views/DoneStagePanel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/SegmentedPicker.h"
#include "output_ui/views/SelectsHandoffView.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/base/Uuid.h"
#include "review/FilmstripService.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/ClipEdits.h"
#include "store/DebounceSaver.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 100;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `selects` clips flagged for export, none exported yet; one more clip left unflagged.
Project makeProject(int selects, const fs::path& folder) {
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Benchmark";
    p.filePath = (folder / "Benchmark.qvdorvik").string();
    p.createdAt = p.updatedAt = std::chrono::system_clock::now();
    p.schemaVersion = Project::kCurrentSchemaVersion;
    std::vector<VideoItem> videos;
    for (int i = 0; i <= selects; ++i) {
        VideoItem c;
        c.id = "CLIP-" + std::to_string(100000 + i);
        c.fileName = "A" + std::to_string(1 + i / 500) + "_C" + std::to_string(i) + ".mov";
        c.parentFolder = "/media/footage/day1";
        c.sourcePath = c.parentFolder + "/" + c.fileName;
        c.durationSeconds = 12.5;
        c.selectedForExport = i < selects;
        videos.push_back(std::move(c));
    }
    p.videos = ClipList(std::move(videos));
    return p;
}

// With DORVIK_SCREENSHOTS set, the window as it is now, into that folder.
void shoot(QWidget& window, const std::string& name) {
    if (const char* dir = std::getenv("DORVIK_SCREENSHOTS"))
        window.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents);
}

// A phase: the step and the events it leaves (layout, paint) on the GUI thread, then, for a run the step starts,
// the event loop until the run has ended; a timer due every 10 ms runs around it all, and its worst lateness is
// how long the window stood still.
struct Phase {
    double guiMs = 0;
    double worstDelayMs = 0;
    double runMs = 0;  // from the step to the end of its run
    bool ended = true;
    // The worst delay within each step a run reported, by the step under way when the window stood still.
    std::vector<std::pair<std::string, double>> worstByStep;
};

// What a run is doing now, for Phase::worstByStep; empty for a step that is not a run.
using StepNow = std::function<std::string()>;

constexpr auto kRunLimit = std::chrono::minutes(10);

Phase measure(const std::function<void()>& step, const std::function<bool()>& ended = [] { return true; },
              const StepNow& stepNow = {}) {
    settle();
    Phase phase;
    QEventLoop loop;
    Clock::time_point last = Clock::now();
    std::string stepAtLast = "before the click";
    const auto recordStep = [&](double gap) {
        if (!stepNow) return;
        auto it = std::find_if(phase.worstByStep.begin(), phase.worstByStep.end(),
                               [&](const auto& entry) { return entry.first == stepAtLast; });
        if (it == phase.worstByStep.end()) it = phase.worstByStep.insert(phase.worstByStep.end(), {stepAtLast, 0.0});
        it->second = std::max(it->second, gap);
        stepAtLast = stepNow();
    };
    Clock::time_point begun;
    bool started = false, over = false;
    const auto finish = [&] {
        if (!started || over) return;
        const bool done = ended();
        if (!done && Clock::now() - begun < kRunLimit) return;
        over = true;
        phase.ended = done;
        phase.runMs = msSince(begun);
        QTimer::singleShot(120, &loop, &QEventLoop::quit);
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = msSince(last);
        phase.worstDelayMs = std::max(phase.worstDelayMs, gap - 10);
        if (started) recordStep(std::max(0.0, gap - 10));
        last = Clock::now();
        finish();
    });
    probe.start();
    QTimer::singleShot(30, [&] {
        begun = Clock::now();
        step();
        QApplication::processEvents(QEventLoop::AllEvents);
        phase.guiMs = msSince(begun);
        if (stepNow) {
            stepAtLast = "the click";
            recordStep(phase.guiMs);
        }
        started = true;
        finish();
    });
    loop.exec();
    probe.stop();
    return phase;
}

// Runs the event loop until `done` holds (at most a few minutes); false when it did not.
bool waitUntil(const std::function<bool()>& done) {
    const auto start = Clock::now();
    while (!done()) {
        if (Clock::now() - start > std::chrono::minutes(5)) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

QPushButton* buttonNamed(const QWidget& root, const QString& text) {
    for (QPushButton* button : root.findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    throw std::runtime_error("no button \"" + text.toStdString() + "\"");
}

using Phases = std::vector<std::pair<std::string, Phase>>;

Phases exportSheet(int selects, const fs::path& folder, bool& met) {
    bench::BenchStore store(makeProject(selects, folder));
    TextScaler scaler;
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    auto vm = std::make_shared<ExportViewModel>(ExportEngine::standardServices(colors));
    const fs::path chosen = folder / "Deliveries";
    fs::create_directories(chosen);
    ExportView::Actions actions;
    actions.chooseFolder = [&](const std::optional<fs::path>&) { return std::optional<fs::path>(chosen); };

    Phases phases;
    std::unique_ptr<ExportView> view;
    phases.emplace_back("open the sheet", measure([&] {
        view = std::make_unique<ExportView>(vm, store, OutputSubMode::export_, actions, &scaler);
        view_style::applyDarkPalette(view.get());
        view->resize(1280, 900);
        view->show();
    }));
    shoot(*view, "sheets-export-" + std::to_string(selects));
    ExportConfigureStageView* configure = view->configureStage();
    const int opened = configure->previewRows()->rowCount();
    QAbstractButton* newOnly = nullptr;
    for (auto* box : configure->findChildren<QuivaneCheckbox*>())
        if (box->text().startsWith(QStringLiteral("Export new only"))) newOnly = box;
    phases.emplace_back("choose a folder", measure([&] { configure->chooseButton()->click(); }));
    phases.emplace_back("untick \"new only\"", measure([&] { newOnly->click(); }));
    phases.emplace_back("mode: processed", measure([&] { configure->modePicker()->segment(1)->click(); }));
    phases.emplace_back("naming: project + number", measure([&] { configure->naming()->presets()->segment(1)->click(); }));
    phases.emplace_back("flag one more clip", measure([&] {
        const std::string last = store.project()->videos.back().id;
        store.apply(clip_edits::toggleSelectedForExport(last));
    }));
    phases.emplace_back("maximise", measure([&] { view->showMaximized(); }));
    shoot(*view, "sheets-export-" + std::to_string(selects) + "-maximised");
    if (opened != selects || vm->outputFolder() != chosen || vm->exportNewOnly() ||
        configure->previewRows()->rowCount() != selects + 1) {
        std::printf("the export sheet did not take the steps (%d rows on opening, %d at the end)\n", opened,
                    configure->previewRows()->rowCount());
        met = false;
    }
    return phases;
}

std::vector<ScannedVideo> scan(int clips) {
    std::vector<ScannedVideo> videos;
    for (int i = 0; i < clips; ++i) {
        ScannedVideo v;
        v.id = "SCAN-" + std::to_string(100000 + i);
        v.path = fs::path("/media/card/DCIM") / ("A001_C" + std::to_string(i % (clips - clips / 10)) + ".MOV");
        v.fileSizeBytes = 2'400'000 + uint64_t(i) * 1000;
        if (i % 4 == 0) v.sidecarPath = fs::path(v.path).replace_extension(".XML");
        videos.push_back(std::move(v));
    }
    return videos;
}

Phases resultsStage(int clips, const fs::path& folder) {
    Project project = makeProject(1, folder);
    bench::BenchStore store(std::move(project));
    TextScaler scaler;
    auto vm = std::make_shared<ImportViewModel>(&store, std::weak_ptr<TranscriptionQueue>(), ImportViewModel::Services{});
    vm->setDestinationFolder(folder / "media");
    vm->setScannedVideos(scan(clips));
    const std::vector<ImportPreviewRow> rows = vm->buildPreviewRows();

    Phases phases;
    std::unique_ptr<ResultsStageView> view;
    phases.emplace_back("results shown with the rows", measure([&] {
        vm->setPreviewRows(rows);
        view = std::make_unique<ResultsStageView>(*vm, [] {}, &scaler);
        view_style::applyDarkPalette(view.get());
        view->resize(1280, 900);
        view->show();
    }));
    shoot(*view, "sheets-results-" + std::to_string(clips));
    phases.emplace_back("rows arrive at a shown stage", measure([&] {
        vm->setPreviewRows({});
        vm->setPreviewRows(rows);
    }));
    phases.emplace_back("one row's speech switch", measure([&] { vm->toggleHasSpeech(rows[std::size_t(clips / 2)].id); }));
    phases.emplace_back("speech for all (bulk)", measure([&] { vm->setHasSpeechForIncluded(true); }));
    phases.emplace_back("maximise", measure([&] { view->showMaximized(); }));
    shoot(*view, "sheets-results-" + std::to_string(clips) + "-maximised");
    return phases;
}

// A project store over the application's own services: the project file, its backups, the recent list and the
// approved folders are written below `folder`, and edits are saved by the debounced saver.
class DiskStore : public ProjectStore {
public:
    explicit DiskStore(const fs::path& folder) : ProjectStore(services(folder)) {}

private:
    static ProjectStoreServices services(const fs::path& folder) {
        ProjectStoreServices s;
        s.io = std::make_shared<ProjectFileIO>();
        s.registry = std::make_shared<ProjectRegistry>(folder / "registry.json");
        s.backups = std::make_shared<BackupService>();
        s.approvedMediaRoots = std::make_shared<ApprovedMediaRootsStore>(folder / "approved-media-roots.json");
        s.makeSaver = DebounceSaver::storeFactory();
        return s;
    }
};

// A camera card of `clips` copies of one short generated clip, with an XML sidecar beside every third.
void writeCard(const fs::path& card, int clips) {
    fs::create_directories(card);
    const fs::path source = card.parent_path() / "source.mp4";
    bench::shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=1 -c:v libx264 "
                 "-preset ultrafast -pix_fmt yuv420p " + bench::quoted(source));
    for (int i = 0; i < clips; ++i) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "C%04d", i + 1);
        fs::copy_file(source, card / (std::string(stem) + ".MP4"));
        if (i % 3 == 0)
            std::ofstream(card / (std::string(stem) + "M01.XML"))
                << "<NonRealTimeMeta><Clip name=\"" << stem << "\"/></NonRealTimeMeta>\n";
    }
    bench::shell("sync");
}

// One sheet at a time, in the window's size, on the dark palette.
template <class Sheet>
void showSheet(Sheet& sheet) {
    view_style::applyDarkPalette(&sheet);
    sheet.resize(1280, 900);
    sheet.show();
    settle();
}

// The done stage maximised, then its list from the keyboard: the focus on a row further down (the page follows
// it) and at the end of the report.
void lookThrough(QWidget& sheet, DoneStagePanel& done, int clips) {
    const std::string size = std::to_string(clips);
    sheet.setGeometry(sheet.screen()->availableGeometry());  // no window manager maximises it on a bare display
    settle();
    shoot(sheet, "road-export-done-" + size + "-maximised");
    DoneRowsList* list = done.succeededList();
    QApplication::setActiveWindow(&sheet);  // no window manager activates it on a bare display
    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
    }
    settle();
    shoot(sheet, "road-export-done-" + size + "-keyboard");
    for (QScrollArea* scroll : done.findChildren<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    shoot(sheet, "road-export-done-" + size + "-end");
    sheet.showNormal();
    sheet.resize(1280, 900);
    settle();
    shoot(sheet, "road-export-done-" + size + "-end-default-size");
}

// The card's road: Begin Import with the import sheet shown, then, with every clip flagged, Start Export on the
// export sheet and Generate on the hand-off sheet, each until its done stage shows.
Phases cardRoad(int clips, const fs::path& folder, bool& met) {
    const fs::path card = folder / "card";
    writeCard(card, clips);
    DiskStore store(folder);
    Project project;
    project.id = newUuidString();
    project.name = "Card";
    project.createdAt = project.updatedAt = std::chrono::system_clock::now();
    const fs::path projectFile = folder / "Card" / "Card.qvdorvik";
    fs::create_directories(projectFile.parent_path());
    if (!QCoro::waitFor(store.createProject(project, projectFile))) throw std::runtime_error("cannot create the project");
    TextScaler scaler;
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    const auto complain = [&met](const std::string& what) {
        std::printf("%s\n", what.c_str());
        met = false;
    };
    Phases phases;

    {
        ImportViewModel::Services services;
        services.probe = std::make_shared<MetadataProbeService>();
        services.detection = std::make_shared<LogFormatDetectionService>();
        auto vm = std::make_shared<ImportViewModel>(&store, std::weak_ptr<TranscriptionQueue>(), services);
        ImportView sheet(vm, &scaler);
        sheet.setResultsStageFactory([&scaler](ImportView& view) -> QWidget* {
            return new ResultsStageView(view.model(), [] {}, &scaler, &view);
        });
        showSheet(sheet);
        vm->addSource(card);
        vm->startScan();
        if (!waitUntil([&] { return vm->stage() == ImportViewModel::Stage::results; }))
            throw std::runtime_error("the scan did not end");
        settle();
        QPushButton* begin = buttonNamed(sheet, QStringLiteral("Begin Import"));
        phases.emplace_back("import: Begin Import", measure([&] { begin->click(); }, [&] {
            return vm->stage() == ImportViewModel::Stage::done && !vm->isImporting();
        }));
        shoot(sheet, "road-import-done-" + std::to_string(clips));
        if (vm->succeededCount() != clips) complain("imported " + std::to_string(vm->succeededCount()) + " of " +
                                                    std::to_string(clips) + " clips");
    }

    std::vector<std::string> ids;
    for (const VideoItem& clip : store.project()->videos) ids.push_back(clip.id);
    store.apply(clip_edits::markVideosSelected(ids));

    {
        auto vm = std::make_shared<ExportViewModel>(ExportEngine::standardServices(colors));
        ExportView sheet(vm, store, OutputSubMode::export_, {}, &scaler);
        showSheet(sheet);
        QPushButton* start = buttonNamed(sheet, QStringLiteral("Start Export"));
        phases.emplace_back("export: Start Export", measure([&] { start->click(); }, [&] {
            return vm->stage() == OutputSheetModel::Stage::done && !vm->isRunning();
        }));
        shoot(sheet, "road-export-done-" + std::to_string(clips));
        phases.emplace_back("export done: maximise", measure([&] { sheet.showMaximized(); }));
        if (std::getenv("DORVIK_SCREENSHOTS")) lookThrough(sheet, *sheet.doneStage(), clips);
        const std::size_t exported = vm->result() ? vm->result()->succeeded.size() : 0;
        if (exported != std::size_t(clips))
            complain("exported " + std::to_string(exported) + " of " + std::to_string(clips) + " clips" +
                     (vm->result() && !vm->result()->failed.empty() ? ": " + vm->result()->failed.front().error : ""));
    }

    {
        Settings preferences(QString::fromStdString((folder / "preferences.conf").string()));
        const fs::path documents = folder / "Documents";
        fs::create_directories(documents);
        LUTStore luts(folder / "LUTs");
        SelectsHandoffViewModel::Services services{
            SelectsHandoffEngine::standardServices(colors, luts, &FilmstripService::generateFrames),
            [documents] { return std::optional<fs::path>(documents); }, {}};
        // At the default size, then maximised on the screen: the running and done stages lay out their rows anew.
        for (const bool maximised : {false, true}) {
            auto vm = std::make_shared<SelectsHandoffViewModel>(preferences, services);
            SelectsHandoffView sheet(vm, store, OutputSubMode::handoff, {}, &scaler);
            showSheet(sheet);
            if (maximised) {
                sheet.setGeometry(sheet.screen()->availableGeometry());  // no window manager maximises it here
                settle();
            }
            const std::string title = maximised ? "hand-off maximised: Generate" : "hand-off: Generate";
            QPushButton* generate = buttonNamed(sheet, QStringLiteral("Generate"));
            const StepNow stepNow = [&vm]() -> std::string {
                if (vm->stage() == OutputSheetModel::Stage::done) return "the done stage";
                if (!vm->progress()) return "reserving, the stub";
                return std::string(toString(vm->progress()->phase));
            };
            phases.emplace_back(title, measure([&] { generate->click(); },
                                               [&] { return vm->stage() == OutputSheetModel::Stage::done; }, stepNow));
            shoot(sheet, std::string("road-handoff-done-") + (maximised ? "maximised-" : "") + std::to_string(clips));
            const std::size_t handed = vm->result() ? vm->result()->succeeded.size() : 0;
            if (handed != std::size_t(clips))
                complain(title + ": handed off " + std::to_string(handed) + " of " + std::to_string(clips) + " clips" +
                         (vm->result() && !vm->result()->failed.empty() ? ": " + vm->result()->failed.front().error : ""));
        }
    }
    QCoro::waitFor(store.close());
    return phases;
}

bool within(const Phase& p) { return p.ended && p.guiMs <= kTargetMs && p.worstDelayMs <= kTargetMs; }

void print(const char* title, const char* unit, int small, int full, const Phases& a, const Phases& b, bool& met) {
    std::printf("\n%s (%d and %d %s):\n", title, small, full, unit);
    std::printf("  %-30s %12s %12s   %12s %12s\n", "phase", "GUI ms", "worst delay", "GUI ms", "worst delay");
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const Phase& s = a[i].second;
        const Phase& f = b[i].second;
        const bool ok = within(f);
        met = met && ok;
        std::printf("  %-30s %12.1f %12.1f   %12.1f %12.1f   (target <= %.0f ms each at %d: %s)\n", a[i].first.c_str(),
                    s.guiMs, s.worstDelayMs, f.guiMs, f.worstDelayMs, kTargetMs, full, ok ? "met" : "MISSED");
    }
}

void printRoad(int clips, const Phases& road, bool& met) {
    std::printf("\nA card of %d clips through the sheets (load average %s):\n", clips, bench::loadAverage().c_str());
    std::printf("  %-30s %12s %12s %12s\n", "phase", "GUI ms", "run s", "worst delay");
    for (const auto& [name, p] : road) {
        const bool ok = within(p);
        met = met && ok;
        std::printf("  %-30s %12.1f %12.2f %12.1f   (target <= %.0f ms each: %s)\n", name.c_str(), p.guiMs,
                    p.runMs / 1000, p.worstDelayMs, kTargetMs, ok ? "met" : p.ended ? "MISSED" : "MISSED, did not end");
        for (const auto& [step, worst] : p.worstByStep)
            std::printf("      %-26s %38.1f\n", step.c_str(), worst);
    }
}

// The screen the maximised sheets were laid out on; the target asks for a common monitor's.
void printScreen(bool& met) {
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    const bool ok = size == QSize(1920, 1080);
    met = met && ok;
    std::printf("screen: %dx%d   (target 1920x1080, the maximised layouts timed on it: %s)\n", size.width(),
                size.height(), ok ? "met" : "MISSED");
}

// Offscreen, a 1920×1080 screen instead of the platform's 800×800 one, through the platform's configuration file;
// returns the file, to be removed at the end. A display of its own (QT_QPA_PLATFORM set to another platform) is
// taken as it is.
fs::path useCommonScreen() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return {};
    const fs::path config = fs::temp_directory_path() / ("dorvik-bench-screen-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080, )"
                             R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (a display, to look at the screens).
    const fs::path screenConfig = useCommonScreen();
    QApplication app(argc, argv);
    const int full = argc > 1 ? std::max(40, std::atoi(argv[1])) : 1000;
    const int cardClips = argc > 2 ? std::max(1, std::atoi(argv[2])) : full;
    const int small = full / 4;
    const fs::path folder = fs::current_path() / (".dorvik-bench-sheets-" + std::to_string(::getpid()));
    bool met = true;
    try {
        std::printf("load average: %s\n", bench::loadAverage().c_str());
        printScreen(met);
        std::map<int, Phases> exports, results;
        // A round at a few rows first, so that neither size pays for the first fonts, styles and icons.
        fs::create_directories(folder / "warm-up");
        bool warmUp = true;
        exportSheet(8, folder / "warm-up", warmUp);
        resultsStage(8, folder / "warm-up");
        for (int size : {small, full}) {
            fs::create_directories(folder / std::to_string(size));
            exports[size] = exportSheet(size, folder / std::to_string(size), met);
            results[size] = resultsStage(size, folder / std::to_string(size));
        }
        print("Export sheet", "selects", small, full, exports[small], exports[full], met);
        print("Import results stage", "clips", small, full, results[small], results[full], met);
        std::printf("load average: %s\n", bench::loadAverage().c_str());
        fs::create_directories(folder / "road");
        const Phases road = cardRoad(cardClips, folder / "road", met);
        printRoad(cardClips, road, met);
        std::printf("\nload average: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& e) {
        std::printf("bench_sheets: %s\n", e.what());
        met = false;
    }
    std::printf("all targets %s\n", met ? "met" : "NOT met");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!screenConfig.empty()) fs::remove(screenConfig, ignored);
    return met ? 0 : 1;
}
