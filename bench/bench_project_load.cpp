// Loading and saving a 50,000-clip project file, beside a plain JSON parse of the same bytes, and the peak
// memory of a load beside the file's size. Each peak is measured in a fresh process of this program.
// Usage: bench_project_load [clips, default 50000].
#include "BenchTiming.h"
#include "model/ProjectFile.h"
#include "platform/base/LargeBlockMemory.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using bench::best;
using namespace dorvik;

// Clips shaped like reviewed footage: media facts, cache paths, up to two subclips; every fourth clip graded with
// camera metadata, every tenth tagged and annotated. 50,000 of them stay within the 64 MiB file limit.
Project makeProject(std::size_t clips) {
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Benchmark";
    p.rootFolders = {"/media/footage/day1", "/media/footage/day2"};
    p.createdAt = p.updatedAt = Date(std::chrono::milliseconds(1741944413589));
    p.videos.reserve(clips);
    for (std::size_t i = 0; i < clips; ++i) {
        VideoItem c;
        c.id = "CLIP-" + std::to_string(i);
        c.fileName = "A001C" + std::to_string(i) + ".mov";
        c.parentFolder = "/media/footage/day1";
        c.sourcePath = c.parentFolder + "/" + c.fileName;
        c.durationSeconds = 12.5 + double(i % 100);
        c.width = 3840, c.height = 2160, c.fps = 23.976, c.codec = "apch", c.audioCodec = "lpcm";
        c.fileSizeBytes = 1'234'567'890, c.bitRateBps = 700'000'000, c.pixelFormat = "yuv422p10le";
        c.thumbnailPath = "thumbnails/" + c.id + ".jpg";
        c.contentHash = std::string(64, 'a');
        c.rating = int64_t(i % 6), c.favorite = i % 7 == 0, c.reviewed = true;
        c.reviewedAt = p.createdAt;
        if (i % 10 == 0) c.tags = {"b-roll"}, c.notes = "Wide shot, slight pan left.";
        if (i % 4 == 0) {
            ColorAdjustment g;
            g.enabled = true, g.exposure = 0.3, g.contrast = 10, g.saturation = -5;
            c.colorAdjustment = g;
            c.cameraMetadata = JSONObject{{"iso", JSONValue(int64_t(800))}, {"lens", JSONValue("35mm")}};
        }
        for (int s = 0; s < int(i % 3); ++s) {
            Subclip sub;
            sub.id = c.id + "-S" + std::to_string(s);
            sub.sourceVideoId = c.id;
            sub.inSeconds = 1.0 + s * 4, sub.outSeconds = 3.0 + s * 4, sub.creationIndex = s + 1;
            sub.createdAt = p.createdAt;
            c.subclips.push_back(sub);
        }
        c.createdAt = c.updatedAt = p.createdAt;
        p.videos.push_back(std::move(c));
    }
    return p;
}

// Resident bytes now.
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

double peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// Child mode: how far one step ("load" or "parse") raises this fresh process's peak resident memory.
int measurePeak(const std::string& step, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    in.close();
    const double before = residentBytes();
    if (step == "load") {
        bytes = std::string();
        bytes.shrink_to_fit();
        const Project p = ProjectFile::load(file);
        std::printf("%.0f\n", peakResidentBytes() - before);
    } else {
        const boost::json::value v = boost::json::parse(bytes);
        std::printf("%.0f\n", peakResidentBytes() - before);
    }
    return 0;
}

// Runs this program again in child mode and returns the peak it reports, in bytes.
double peakOf(const std::string& step, const fs::path& file) {
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --peak " + step + " '" +
                                file.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) throw std::runtime_error("cannot start " + command);
    double peak = -1;
    if (std::fscanf(child, "%lf", &peak) != 1) peak = -1;
    if (::pclose(child) != 0 || peak < 0) throw std::runtime_error("the peak measurement failed: " + command);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peak") return measurePeak(argv[2], argv[3]);
    const std::size_t clips = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-load-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "bench.qvdorvik";
    bench::Targets targets;
    try {
        const Project project = makeProject(clips);
        ProjectFile::save(project, file, true);
        std::printf("project of %zu clips, %.1f MB\n", clips, double(fs::file_size(file)) / 1e6);
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string bytes = buffer.str();

        const int runs = 5;
        // The same parse given the memory the load uses (one arena in huge-page blocks), so that the load's
        // own work can be told apart from its cheaper memory.
        const auto parseLargeBlocksOnce = [&] {
            const std::size_t size = bytes.size() * 2;
            LargeCharBuffer block(static_cast<char*>(LargeBlockMemory::allocate(size)));
            boost::json::monotonic_resource arena(reinterpret_cast<unsigned char*>(block.get()), size);
            boost::json::value v = boost::json::parse(bytes, &arena);
            (void)v;
        };
        // The store's file service keeps one memo: a load followed by saves, as when a project is open.
        DiskGuardMemo memo;
        Project loaded;
        // In turns, so that the load and the parses it is set beside meet the same load on the machine.
        double parse = 1e300, parseLargeBlocks = 1e300, load = 1e300;
        for (int run = 0; run < runs; ++run) {
            parse = std::min(parse, best(1, [&] { boost::json::value v = boost::json::parse(bytes); (void)v; }));
            parseLargeBlocks = std::min(parseLargeBlocks, best(1, parseLargeBlocksOnce));
            load = std::min(load, best(1, [&] { loaded = ProjectFile::load(file, memo); }));
        }
        if (loaded.videos.size() != clips) throw std::runtime_error("loaded the wrong number of clips");
        // Saves as the store makes them: each first makes sure the file did not change elsewhere.
        const auto storeSave = [&](bool allowDecrease) {
            ProjectFile::saveUnlessChangedElsewhere(loaded, file, allowDecrease, memo);
        };
        // In turns, so that both meet the same disk: the syncs of each save wait for every other writer on it.
        double saveGuarded = 1e300, saveUnguarded = 1e300;
        for (int run = 0; run < runs; ++run) {
            saveGuarded = std::min(saveGuarded, best(1, [&] { storeSave(false); }));
            saveUnguarded = std::min(saveUnguarded, best(1, [&] { storeSave(true); }));
        }
        const std::size_t readsBefore = memo.guardReads();
        // A file rewritten behind the memo's back with the same bytes: read and compared, then saved over.
        const double saveChanged = best(runs, [&] {
            ProjectFile::save(loaded, file, true);
            storeSave(false);
        }) - saveUnguarded;
        if (memo.guardReads() != readsBefore + runs) throw std::runtime_error("a rewritten file was not compared");
        const double encode = best(runs, [&] { std::string text = encodeProjectJson(loaded); (void)text; });
        const double fileBytes = double(fs::file_size(file));
        const double parsePeak = peakOf("parse", file);
        const double loadPeak = peakOf("load", file);

        std::printf("plain JSON parse          %8.1f ms\n", parse * 1e3);
        std::printf("plain JSON parse into huge-page memory %8.1f ms  (load = %.2fx this)\n",
                    parseLargeBlocks * 1e3, load / parseLargeBlocks);
        std::printf("load (read, scan, migrate, decode, validate, repair) %8.1f ms  = %.2fx the plain parse\n",
                    load * 1e3, load / parse);
        std::printf("save with the disk guard  %8.1f ms  = %.2fx the plain parse\n", saveGuarded * 1e3,
                    saveGuarded / parse);
        std::printf("save without the guard    %8.1f ms  = %.2fx the plain parse\n", saveUnguarded * 1e3,
                    saveUnguarded / parse);
        std::printf("  of which encoding       %8.1f ms  (the rest is the write and its syncs)\n", encode * 1e3);
        std::printf("guarded save over a file rewritten elsewhere alike %8.1f ms (read and compared first)\n",
                    saveChanged * 1e3);
        std::printf("peak memory: plain parse %.1f MB, load %.1f MB, file %.1f MB\n", parsePeak / 1e6,
                    loadPeak / 1e6, fileBytes / 1e6);
        targets.atMost("load / plain parse", load / parse, 2, "x");
        targets.atMost("guarded save / unguarded save", saveGuarded / saveUnguarded, 1.2, "x");
        targets.below("load peak memory / file size", loadPeak / fileBytes, 4, "x");
    } catch (const std::exception& e) {
        targets.fail(e.what());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return targets.status();
}
