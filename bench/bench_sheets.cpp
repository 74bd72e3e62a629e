// The export sheet and the import's results stage at the size of a real shoot, driven as a user does, offscreen.
// The export sheet over a store of selected clips (half of them exported before): opening it, choosing a folder,
// unticking "new only", the processed mode, a naming preset and one more clip flagged; the results stage with a
// scan's rows: shown with them, the rows arriving at a shown stage, one switch and a bulk switch. Each phase
// prints its GUI time (the step and the layout and paint it causes) and the GUI thread's worst delay (a timer
// due every 10 ms, late by that much at worst), for a smaller and the full size side by side.
// Targets: every phase <= 100 ms of GUI time and <= 100 ms of delay at 1,000 selects or clips.
// Usage: bench_sheets [full size, default 1000].
#include "BenchStore.h"

#include "color/engine/ColorRenderService.h"
#include "import_ui/ImportViewModel.h"
#include "import_ui/views/ResultsStageView.h"
#include "kit/views/Style.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportView.h"
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/SegmentedPicker.h"
#include "platform/WorkerPool.h"
#include "store/ClipEdits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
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

// `selects` clips flagged for export, every other one exported before; one more clip left unflagged.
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
        if (i % 2 == 1) c.exportedAt = p.createdAt;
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

// A phase: the step and the events it leaves (layout, paint) on the GUI thread, with a timer due every 10 ms
// running around it; the worst lateness of that timer is how long the window stood still.
struct Phase {
    double guiMs = 0;
    double worstDelayMs = 0;
};

Phase measure(const std::function<void()>& step) {
    settle();
    Phase phase;
    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = msSince(last);
        phase.worstDelayMs = std::max(phase.worstDelayMs, gap - 10);
        last = Clock::now();
    });
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(30, [&] {
        const auto start = Clock::now();
        step();
        QApplication::processEvents(QEventLoop::AllEvents);
        phase.guiMs = msSince(start);
        QTimer::singleShot(120, &loop, &QEventLoop::quit);
    });
    loop.exec();
    probe.stop();
    return phase;
}

using Phases = std::vector<std::pair<std::string, Phase>>;

Phases exportSheet(int selects, const fs::path& folder) {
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
    if (vm->outputFolder() != chosen || vm->exportNewOnly() || configure->previewRows()->rowCount() != selects + 1)
        std::fprintf(stderr, "the export sheet did not take the steps (%d rows)\n", configure->previewRows()->rowCount());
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

void print(const char* title, const char* unit, int small, int full, const Phases& a, const Phases& b, bool& met) {
    std::printf("\n%s (%d and %d %s):\n", title, small, full, unit);
    std::printf("  %-30s %12s %12s   %12s %12s\n", "phase", "GUI ms", "worst delay", "GUI ms", "worst delay");
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const Phase& s = a[i].second;
        const Phase& f = b[i].second;
        const bool ok = f.guiMs <= kTargetMs && f.worstDelayMs <= kTargetMs;
        met = met && ok;
        std::printf("  %-30s %12.1f %12.1f   %12.1f %12.1f   (target <= %.0f ms each at %d: %s)\n", a[i].first.c_str(),
                    s.guiMs, s.worstDelayMs, f.guiMs, f.worstDelayMs, kTargetMs, full, ok ? "met" : "MISSED");
    }
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (a display, to look at the screens).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int full = argc > 1 ? std::max(40, std::atoi(argv[1])) : 1000;
    const int small = full / 4;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-sheets-" + std::to_string(::getpid()));
    int status = 0;
    try {
        std::printf("load average: %s\n", loadAverage().c_str());
        bool met = true;
        std::map<int, Phases> exports, results;
        // A round at a few rows first, so that neither size pays for the first fonts, styles and icons.
        fs::create_directories(folder / "warm-up");
        exportSheet(8, folder / "warm-up");
        resultsStage(8, folder / "warm-up");
        for (int size : {small, full}) {
            fs::create_directories(folder / std::to_string(size));
            exports[size] = exportSheet(size, folder / std::to_string(size));
            results[size] = resultsStage(size, folder / std::to_string(size));
        }
        print("Export sheet", "selects", small, full, exports[small], exports[full], met);
        print("Import results stage", "clips", small, full, results[small], results[full], met);
        std::printf("\nload average: %s\nall targets %s\n", loadAverage().c_str(), met ? "met" : "NOT met");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sheets: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
