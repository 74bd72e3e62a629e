// A hand-off package of whole clips in fast-copy mode, without HD copies, beside `cp -r` of the same media and
// cache folders: 50 clips of 8 MiB, and 500 small ones of 1 MiB, where the cost per file shows. The package's time is the whole run: the folder reservation, the stub and final project files,
// each clip's playability check, its byte copy (synced to disk, as the copier must), its cache carry-over
// (thumbnail and 15 filmstrip frames) and the LUT step. `cp -r` is timed without and with a final `sync`. The 500
// small ones run again with a camera sidecar beside every clip and beside every third (in the media folder, so
// `cp -r` copies them too).
// Usage: bench_handoff [MiB per clip] [clips] [a sidecar beside every n-th clip, 0 for none]  (one case; default
// all)
#include "BenchTiming.h"
#include "PeerRun.h"
#include "handoff/HandoffRows.h"
#include "handoff/SelectsHandoffEngine.h"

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

constexpr int kFilmstripFrames = 15;

std::string clipId(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", i);
    return text;
}

void writeBytes(const fs::path& file, std::size_t size, char fill) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, fill);
}

void measure(bench::PeerReport& report, int mib, int clips, int sidecarEvery = 0) {
    const fs::path folder = fs::current_path() / (".dorvik-bench-handoff-" + std::to_string(::getpid()));
    const fs::path project = folder / "project";
    const fs::path media = project / "media";
    const fs::path cache = project / ".qvdorvik-cache";
    try {
        // Footage: one clip of about `mib` MiB under `clips` names, with a thumbnail and a filmstrip each in the cache.
        fs::create_directories(media);
        const auto source = folder / "source.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast -b:v " +
              std::to_string(mib * 2) + "M -pix_fmt yuv420p -c:a aac -shortest " + quoted(source));
        HandoffPlan plan;
        plan.sourceCacheRoot = cache;
        plan.projectName = "Selects";
        plan.naming.keepOriginalForWholeVideos = true;
        for (int i = 0; i < clips; ++i) {
            HandoffClip clip;
            clip.video.id = clipId(i);
            clip.video.fileName = "C" + std::to_string(1000 + i) + ".mp4";
            clip.video.sourcePath = (media / clip.video.fileName).string();
            fs::copy_file(source, clip.video.sourcePath);
            clip.video.fileSizeBytes = int64_t(fs::file_size(source));
            clip.isWholeClipSelected = true;
            if (sidecarEvery > 0 && i % sidecarEvery == 0) {
                const std::string stem = "C" + std::to_string(1000 + i);
                const fs::path sidecar = media / (stem + "M01.XML");
                std::ofstream(sidecar) << "<NonRealTimeMeta><Clip name=\"" << stem << "\"/></NonRealTimeMeta>\n";
                clip.video.sidecarPath = sidecar.string();
                clip.video.sidecarType = SidecarType::xml;
            }
            plan.clips.push_back(clip);
            writeBytes(cache / "thumbnails" / (clip.video.id + ".jpg"), 40'000, 't');
            for (int f = 0; f < kFilmstripFrames; ++f) {
                char frame[16];
                std::snprintf(frame, sizeof frame, "frame-%02d.jpg", f);
                writeBytes(cache / clip.video.id / "filmstrip" / frame, 12'000, 'f');
            }
        }
        shell("sync");

        HandoffServices services;
        services.copyWholeClipRow = &HandoffRows::copyWholeClipRow;
        services.extractSubclipRow = &HandoffRows::extractSubclipRow;
        services.resolveLut = [](const std::string&) { return std::nullopt; };

        const auto out = folder / "out";
        const auto cpOut = folder / "cp";
        const auto fresh = [](const fs::path& f) {
            fs::remove_all(f);
            fs::create_directories(f);
            shell("sync");
        };
        const auto cpRun = [&](bool thenSync) {
            shell("cp -r " + quoted(media) + " " + quoted(cache) + " " + quoted(cpOut) + (thenSync ? " && sync" : ""));
        };
        double ours = 1e300, cp = 1e300, cpSynced = 1e300;
        std::size_t succeeded = 0;
        std::size_t dropped = 0;
        for (int round = 0; round < 5; ++round) {  // interleaved, so both see the same disk state
            fresh(cpOut);
            cp = std::min(cp, bench::best(1, [&] { cpRun(false); }));
            fresh(cpOut);
            cpSynced = std::min(cpSynced, bench::best(1, [&] { cpRun(true); }));
            fresh(out);
            plan.destinationFolder = out;
            ours = std::min(ours, bench::best(1, [&] {
                SelectsHandoffEngine engine(services);
                auto task = engine.run(plan, {media.string()}, {});
                const HandoffResult result = QCoro::waitFor(std::move(task));
                succeeded = result.succeeded.size();
                dropped = result.droppedSidecars.size();
                if (!result.projectFilePath) throw std::runtime_error(result.generalError.value_or("no project file"));
            }));
        }
        if (succeeded != std::size_t(clips) || dropped != 0) {
            std::printf("%zu of %d rows succeeded, %zu sidecars left out\n", succeeded, clips, dropped);
            report.fail();
        }
        std::printf("%d whole clips of %ju bytes, each with %d cache files%s; load average %s\n", clips,
                    static_cast<uintmax_t>(fs::file_size(source)), kFilmstripFrames + 1,
                    sidecarEvery == 1   ? ", a sidecar beside every clip"
                    : sidecarEvery == 3 ? ", a sidecar beside every third"
                                        : "",
                    bench::loadAverage().c_str());
        const std::string label = std::to_string(clips) + " whole clips" +
                                  (sidecarEvery > 0 ? ", sidecar 1/" + std::to_string(sidecarEvery) : "");
        report(label + " vs cp -r + sync", ours, cpSynced, 1.2);
        report(label + " vs cp -r", ours, cp, 0);  // cp -r leaves its copies in the page cache: no target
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
    bench::PeerReport report("cp -r");
    if (argc > 1) {
        measure(report, std::max(1, std::atoi(argv[1])), argc > 2 ? std::max(1, std::atoi(argv[2])) : 50,
                argc > 3 ? std::max(0, std::atoi(argv[3])) : 0);
    } else {
        measure(report, 8, 50);
        measure(report, 1, 500);
        measure(report, 1, 500, 1);
        measure(report, 1, 500, 3);
    }
    return report.status();
}
