// Importing generated clips in copy mode (scan, fingerprints, copies and the commit) beside `cp` of the same
// files to the same disk. Both start with the files in the page cache and an empty destination (the previous
// round's copies are removed and synced away before the clock starts); the import syncs every copy to disk, as
// it must, so its target is against `cp` with a final `sync` (cp alone is printed beside it). Two cases by
// default: 100 clips of 4 MiB, and 1,000 small clips of 1.8 MiB, where the cost per file shows.
// Usage: bench_import_copy [clips] [MiB per clip, fractions allowed]  (one case; default both).
#include "BenchStore.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "import_ui/ImportViewModel.h"
#include "model/Project.h"
#include "store/ProjectStore.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

void generate(const fs::path& path, std::uint64_t size, std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull ^ (seed * 0x100000001B3ull);
    for (std::uint64_t written = 0; written < size; written += block.size()) {
        for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            std::memcpy(block.data() + i, &x, 8);
        }
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written)));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void waitUntilIdle(ImportViewModel& vm) {
    QEventLoop loop;
    QObject::connect(&vm, &ImportViewModel::taskFinished, &loop, [&] {
        if (!vm.isScanning() && !vm.isImporting()) loop.quit();
    });
    if (vm.isScanning() || vm.isImporting()) loop.exec();
}

// An empty `folder`, with the removal of what it held written out before anything is timed.
void emptyFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    bench::shell("sync");
}

// One whole import of `footage` into the empty project folder; returns the clips committed and sets
// `scanSeconds` to the time of the scan with its fingerprints.
std::size_t importOnce(const fs::path& footage, const fs::path& projectFolder, double& scanSeconds) {
    Project project;
    project.id = "BENCH";
    project.filePath = (projectFolder / "Bench.qvdorvik").string();
    bench::BenchStore store(project);
    auto vm = std::make_shared<ImportViewModel>(&store, std::weak_ptr<TranscriptionQueue>(), ImportViewModel::Services{});
    vm->addSource(footage);
    scanSeconds = bench::best(1, [&] {
        vm->startScan();
        waitUntilIdle(*vm);
    });
    vm->beginImport();
    waitUntilIdle(*vm);
    if (vm->failedCount() != 0) throw std::runtime_error("copies failed: " + vm->failures().front().message);
    return store.project()->videos.size();
}

// One case: `clips` files of `bytes` each, imported and copied five times each, interleaved: a sync lands on a
// disk that is busy with whatever else the machine writes, so the best of five is compared with the best of five.
void measure(bench::PeerReport& report, int clips, std::uint64_t bytes) {
    const fs::path folder = fs::current_path() / (".dorvik-bench-import-" + std::to_string(::getpid()));
    const fs::path footage = folder / "card";
    const fs::path projectFolder = folder / "project";
    const fs::path cpDestination = folder / "cp";
    try {
        fs::create_directories(footage);
        for (int i = 0; i < clips; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "C%04d.MP4", i + 1);
            generate(footage / name, bytes, std::uint64_t(i));
        }
        bench::shell("sync");
        const auto cp = [&](bool thenSync) {
            bench::shell("cp -r " + bench::quoted(footage) + "/. " + bench::quoted(cpDestination) +
                         (thenSync ? " && sync" : ""));
        };
        std::size_t committed = 0;
        double ours = 1e300, theirs = 1e300, theirsSynced = 1e300, scan = 0, bestScan = 0;
        for (int round = 0; round < 5; ++round) {  // interleaved, so both see the same disk state
            emptyFolder(cpDestination);
            theirs = std::min(theirs, bench::best(1, [&] { cp(false); }));
            emptyFolder(cpDestination);
            theirsSynced = std::min(theirsSynced, bench::best(1, [&] { cp(true); }));
            emptyFolder(projectFolder);
            const double whole = bench::best(1, [&] { committed = importOnce(footage, projectFolder, scan); });
            if (whole < ours) ours = whole, bestScan = scan;
        }
        if (committed != std::size_t(clips)) {
            std::printf("committed %zu of %d clips\n", committed, clips);
            report.fail();
        }
        std::printf("%d clips of %.2f MiB in %s; load average %s\n", clips, double(bytes) / (1 << 20), folder.c_str(),
                    bench::loadAverage().c_str());
        const std::string label = std::to_string(clips) + " clips: import";
        report(label + " vs cp + sync", ours, theirsSynced, 1.2);
        report(label + " vs cp", ours, theirs, 0);
        std::printf("of which scan and fingerprints %.3f s\n", bestScan);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        report.fail();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::PeerReport report("cp");
    if (argc > 1) {
        const int clips = std::max(1, std::atoi(argv[1]));
        const double mib = argc > 2 ? std::max(0.01, std::atof(argv[2])) : 4.0;
        measure(report, clips, std::uint64_t(mib * (1 << 20)));
    } else {
        measure(report, 100, std::uint64_t(4) << 20);
        measure(report, 1000, std::uint64_t(1.8 * (1 << 20)));
    }
    return report.status();
}
