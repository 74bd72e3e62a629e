// A hand-off package of 50 whole clips (fast copy, no HD copies, each clip with a cached thumbnail) beside
// `cp -r` of the same media folder. The package's time includes its project files and the cache carry-over.
// Usage: bench_handoff [MiB per clip, default 8]
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/engine/WorkerPool.h"
#include "handoff/SelectsHandoffEngine.h"
#include "platform/base/StandardPath.h"
#include "platform/base/Uuid.h"
#include "review/FilmstripService.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;
using bench::quoted;
using bench::shell;

constexpr int kClips = 50;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const fs::path folder =
        paths::standardized(fs::current_path() / (".dorvik-bench-handoff-" + std::to_string(::getpid())));
    const fs::path media = folder / "media";
    const fs::path cache = folder / ".qvdorvik-cache";
    bench::PeerReport report("cp -r");
    try {
        fs::create_directories(media);
        fs::create_directories(cache / "thumbnails");
        const auto source = folder / "source.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=4 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast -b:v " +
              std::to_string(mib * 2) + "M -pix_fmt yuv420p -c:a aac -shortest " + quoted(source));
        shell("ffmpeg -v error -nostdin -y -i " + quoted(source) + " -frames:v 1 -s 320x180 " +
              quoted(folder / "thumb.jpg"));

        HandoffPlan plan;
        plan.sourceProjectFilePath = (folder / "Source.qvdorvik").string();
        plan.sourceCacheRoot = cache;
        plan.destinationFolder = folder / "out";
        plan.projectName = "Bench";
        for (int i = 0; i < kClips; ++i) {
            const auto name = "C" + std::to_string(1000 + i) + ".mp4";
            fs::copy_file(source, media / name);
            HandoffClip clip;
            clip.video.id = newUuidString();
            clip.video.sourcePath = (media / name).string();
            clip.video.fileName = name;
            clip.video.parentFolder = media.string();
            clip.video.durationSeconds = 4;
            clip.video.fileSizeBytes = static_cast<int64_t>(fs::file_size(source));
            clip.video.thumbnailPath = "thumbnails/" + clip.video.id + ".jpg";
            fs::copy_file(folder / "thumb.jpg", cache / *clip.video.thumbnailPath);
            clip.isWholeClipSelected = true;
            plan.clips.push_back(clip);
        }
        shell("sync");

        WorkerPool pool;
        LUTStore luts(folder / "LUTs");
        ColorRenderService colors(pool, luts);
        SelectsHandoffEngine::FilmstripGenerator filmstrip = [](fs::path file, std::string id, fs::path root,
                                                                StopFlagPtr stop) {
            return FilmstripService::generateFrames(std::move(file), std::move(id), std::move(root), std::move(stop));
        };
        SelectsHandoffEngine engine(SelectsHandoffEngine::standardServices(colors, luts, filmstrip));
        const std::vector<std::string> approved{media.string()};

        double ours = 1e300, cp = 1e300, cpSynced = 1e300;
        for (int round = 0; round < 3; ++round) {
            fs::remove_all(folder / "cp");
            shell("sync");
            cp = std::min(cp, bench::best(1, [&] { shell("cp -r " + quoted(media) + " " + quoted(folder / "cp")); }));
            fs::remove_all(folder / "cp");
            shell("sync");
            cpSynced = std::min(cpSynced, bench::best(1, [&] {
                shell("cp -r " + quoted(media) + " " + quoted(folder / "cp") + " && sync");
            }));
            fs::remove_all(folder / "out");
            fs::create_directories(folder / "out");
            shell("sync");
            ours = std::min(ours, bench::best(1, [&] {
                auto task = engine.run(plan, approved, {});
                const HandoffResult result = QCoro::waitFor(std::move(task));
                if (result.succeeded.size() != kClips || !result.projectFileURL) {
                    std::printf("%zu of %d rows handed off%s%s\n", result.succeeded.size(), kClips,
                                result.failed.empty() ? "" : ": ",
                                result.failed.empty() ? result.generalError.value_or("").c_str()
                                                      : result.failed[0].error.c_str());
                    report.fail();
                }
            }));
        }
        std::printf("%d whole clips of %ju bytes\n", kClips, static_cast<uintmax_t>(fs::file_size(source)));
        report("50 whole clips vs cp -r", ours, cp, 1.15);
        // The package's files are synced one by one as they land; cp leaves them to the page cache.
        report("50 whole clips vs cp -r + sync", ours, cpSynced, 0);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        report.fail();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return report.status();
}
