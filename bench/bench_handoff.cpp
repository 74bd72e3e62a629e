// A hand-off package of a camera card's clips in fast-copy mode, without HD copies, timed as a user waits for it:
// from the hand-off sheet's Start to its done stage, over the application's own project store, beside `cp` of
// exactly the files the package holds besides its project file (the clips, their camera sidecars, and each clip's
// thumbnails and filmstrip frames from the project's cache, listed from the package after the run) and `sync`.
// The package's time is the whole run: the folder reservation, the stub and final project files, each clip's
// playability check, its byte copy (on the disk before its name, as the copier must), its sidecar, its cache
// carry-over and the LUT step. Cases: 50 clips of 8 MiB without sidecars, and 500 of about 1 MiB with a camera
// sidecar beside every clip and beside every third. Each round runs both back to back, the previous copies deleted
// and synced outside both timers, and the medians of the rounds decide.
// Usage: bench_handoff [MiB per clip] [clips] [a sidecar beside every n-th clip, 0 for none]  (one case; default
// all)
#include "BenchCard.h"
#include "BenchStore.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "handoff/SelectsHandoffEngine.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "review/FilmstripService.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using bench::quoted;
using bench::shell;

constexpr int kCacheFiles = 17;  // a thumbnail, its colour variant and 15 filmstrip frames
constexpr int kRounds = 5;

void measure(bench::PeerReport& report, int mib, int clips, int sidecarEvery = 0) {
    const fs::path folder = fs::current_path() / (".dorvik-bench-handoff-" + std::to_string(::getpid()));
    try {
        fs::create_directories(folder);
        const auto source = folder / "source.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast -b:v " +
              std::to_string(mib * 2) + "M -pix_fmt yuv420p -c:a aac -shortest " + quoted(source));
        const bench::Card card = bench::makeCard(folder, source, clips, sidecarEvery, kCacheFiles);

        WorkerPool pool;
        LUTStore luts(folder / "LUTs");
        ColorRenderService colors(pool, luts);
        Settings preferences(QString::fromStdString((folder / "preferences.ini").string()));
        const fs::path destination = folder / "out";
        const fs::path peerOut = folder / "peer";
        SelectsHandoffViewModel::Services services{
            SelectsHandoffEngine::standardServices(colors, luts, &FilmstripService::generateFrames),
            [destination] { return std::optional<fs::path>(destination); },
            {}};

        std::vector<double> ours, peer;
        std::vector<fs::path> written;
        std::string peerCommand;
        for (int round = 0; round < kRounds; ++round) {
            fs::remove_all(destination);
            fs::remove_all(peerOut);
            fs::create_directories(destination);
            shell("sync");
            std::optional<HandoffResult> result;
            {
                bench::DiskStore store(card.project, folder / "support", card.root);
                const auto model = std::make_shared<SelectsHandoffViewModel>(preferences, services);
                model->prepare(*store.project());
                model->setDestinationFolder(destination);
                const Project project = *store.project();
                ours.push_back(bench::best(1, [&] {
                    model->start(project, store);
                    while (model->stage() != JobStage::done)
                        bench::waitFor(model.get(), &SelectsHandoffViewModel::stageChanged);
                }));
                result = model->result();
            }
            if (!result || !result->projectFilePath || result->succeeded.size() != std::size_t(clips) ||
                !result->droppedSidecars.empty()) {
                std::printf("%zu of %d rows succeeded, %zu sidecars left out%s%s\n",
                            result ? result->succeeded.size() : 0, clips, result ? result->droppedSidecars.size() : 0,
                            result && result->generalError ? ": " : "",
                            result && result->generalError ? result->generalError->c_str() : "");
                report.fail();
                break;
            }
            // The peer copies what the package holds besides its project file: each clip and its sidecar from the
            // card, each cache file from the project's cache.
            const fs::path package = *result->packageFolder;
            std::vector<fs::path> files = bench::filesBelow(package);
            files.erase(std::remove(files.begin(), files.end(), result->projectFilePath->lexically_relative(package)),
                        files.end());
            if (round == 0) {
                written = files;
                bench::PeerCopy copy;
                int sidecars = 0;
                const fs::path cacheName(project_cache::kFolderName);
                for (const fs::path& file : files) {
                    if (*file.begin() == cacheName) {
                        copy.add(card.cacheFolder, file.lexically_relative(cacheName));
                        continue;
                    }
                    fs::path from = file.filename();
                    if (file.parent_path() != fs::path("media"))
                        throw std::runtime_error("unknown file " + file.string());
                    if (from.extension() == ".XML") {
                        from = from.stem().string() + "M01.XML";
                        ++sidecars;
                    }
                    copy.add(card.clipFolder, from);
                }
                const std::size_t expected = std::size_t(clips) * (1 + kCacheFiles) + std::size_t(sidecars);
                if (sidecars != card.sidecars || copy.size() != expected)
                    throw std::runtime_error("the package holds " + std::to_string(copy.size()) + " files");
                peerCommand = copy.command(folder, peerOut);
            } else if (files != written) {
                throw std::runtime_error("the run wrote other files than in its first round");
            }
            peer.push_back(bench::best(1, [&] { shell(peerCommand); }));
            std::printf("  round %d: ours %.3f s, cp + sync %.3f s, %.2fx; load average %s\n", round + 1, ours.back(),
                        peer.back(), ours.back() / peer.back(), bench::loadAverage().c_str());
        }
        std::printf("%d whole clips of %ju bytes, each with %d cache files, %s, from Start to done; load average %s\n",
                    clips, static_cast<uintmax_t>(fs::file_size(source)), kCacheFiles,
                    sidecarEvery == 1   ? "a sidecar beside every clip"
                    : sidecarEvery == 3 ? "a sidecar beside every third"
                                        : "no sidecars",
                    bench::loadAverage().c_str());
        if (!ours.empty() && ours.size() == peer.size())
            report(std::to_string(clips) + " clips" +
                       (sidecarEvery > 0 ? ", sidecar 1/" + std::to_string(sidecarEvery) : "") +
                       " vs cp + sync, medians",
                   bench::median(ours), bench::median(peer), 1.2);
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
    bench::PeerReport report("cp + sync");
    if (argc > 1) {
        measure(report, std::max(1, std::atoi(argv[1])), argc > 2 ? std::max(1, std::atoi(argv[2])) : 50,
                argc > 3 ? std::max(0, std::atoi(argv[3])) : 0);
    } else {
        measure(report, 8, 50);
        measure(report, 1, 500, 1);
        measure(report, 1, 500, 3);
    }
    return report.status();
}
