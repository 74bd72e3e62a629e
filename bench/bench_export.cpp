// The export engine beside the command-line tools doing the same work, in one run:
// - 50 whole clips in fast-copy mode (byte copies) against `cp` of the same files, and 500 small ones (about
//   1 MiB each) against `cp` and `sync`, where the cost per file shows;
// - the 500 small ones with the application's own camera-sidecar copy, a sidecar beside every clip and beside every
//   third, against `cp` of the same clips and sidecars and `sync` (the previous copies deleted outside both
//   timers);
// - 20 subclips in fast-copy mode (pass-through trims) against 20 `ffmpeg -ss -to -c copy` runs;
// - 10 graded subclips in accurate-transcode mode against `ffmpeg` with the same encoder settings (x264 medium,
//   CRF 18, High profile; AAC) and the grade's LUT as a `lut3d` filter.
// The manifest writer is left out (a stand-in that writes nothing), so only the rows are timed.
// Usage: bench_export [MiB per whole clip, default 8] [graded height, default 720]
//                     [whole|small|sidecars|trims|graded, default all] [small clips, default 500]
#include "BenchGrade.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "export/CameraSidecarCopy.h"
#include "export/ExportEngine.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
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

constexpr int kWholeClips = 50;
constexpr int kPassthroughSubclips = 20;
constexpr int kGradedSubclips = 10;

ExportBatchResult runOnce(ExportEngine& engine, const ExportBatchInput& input, const std::vector<ExportRowJob>& jobs,
                          const std::vector<std::string>& approved) {
    auto task = engine.run(input, jobs, approved, {});
    return QCoro::waitFor(std::move(task));
}

ExportRowJob job(int i, ExportRowKind kind, const fs::path& source, const fs::path& destination) {
    ExportRowJob row;
    row.id = (kind == ExportRowKind::wholeClip ? "whole:" : "sub:") + std::to_string(i);
    row.kind = kind;
    row.sourcePath = source.string();
    row.destinationPath = destination.string();
    row.parentVideoId = std::to_string(i);
    row.originalFilename = source.filename().string();
    row.proposedName = destination.filename().string();
    return row;
}

std::string twoDecimals(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int gradedHeight = argc > 2 ? std::max(144, std::atoi(argv[2])) : 720;
    const std::string only = argc > 3 ? argv[3] : "";
    const int smallClips = argc > 4 ? std::max(1, std::atoi(argv[4])) : 500;
    const auto part = [&only](const char* name) { return only.empty() || only == name; };
    const fs::path folder = fs::current_path() / (".dorvik-bench-export-" + std::to_string(::getpid()));
    const fs::path media = folder / "media";
    bench::PeerReport report("peer");
    try {
        fs::create_directories(media);
        // Footage: one whole clip of about `mib` MiB copied under 50 names, a 30 s long-GOP source with B-frames
        // for the trims, and a shorter one at the graded height.
        const auto wholeSource = media / "whole.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=4 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast -b:v " +
              std::to_string(mib * 2) + "M -pix_fmt yuv420p -c:a aac -shortest " + quoted(wholeSource));
        for (int i = 0; i < kWholeClips; ++i) {
            fs::copy_file(wholeSource, media / ("C" + std::to_string(1000 + i) + ".mp4"));
        }
        const fs::path smallMedia = media / "small";
        fs::create_directories(smallMedia);
        const auto smallSource = smallMedia / "source.mp4";
        if (part("small") || part("sidecars")) {
            shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -c:v libx264 "
                  "-preset ultrafast -b:v 2M -pix_fmt yuv420p " + quoted(smallSource));
            for (int i = 0; i < smallClips; ++i)
                fs::copy_file(smallSource, smallMedia / ("S" + std::to_string(10000 + i) + ".mp4"));
        }
        const auto longSource = media / "long.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=30 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=30 -c:v libx264 -preset veryfast -bf 3 -g 50 "
              "-pix_fmt yuv420p -c:a aac -shortest " + quoted(longSource));
        const auto gradedSource = media / "graded.mp4";
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=" + std::to_string(gradedHeight * 16 / 9 / 2 * 2) +
              "x" + std::to_string(gradedHeight) + ":rate=25:duration=12 -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 -preset veryfast -pix_fmt yuv420p "
              "-c:a aac -shortest " + quoted(gradedSource));
        const auto cube = folder / "look.cube";
        std::ofstream(cube) << bench::lookCube();
        shell("sync");

        WorkerPool pool;
        ColorRenderService colors(pool, [&](const std::string&) { return std::optional<fs::path>(cube); });
        ExportEngine::Services services;
        services.makeGrade = [&colors](const ColorAdjustment& grade) { return colors.makeGradeFilter(grade); };
        services.writeManifest = [](ExportBatchInput input, std::vector<ExportRowOutcome>,
                                    std::vector<ExportRowFailure>) -> QCoro::Task<fs::path> {
            co_return fs::path(input.batch.outputFolder) / "manifest.json";
        };
        ExportEngine engine(services);
        const std::vector<std::string> approved{media.string()};
        const auto check = [&](const ExportBatchResult& result, std::size_t rows) {
            if (result.succeeded.size() != rows) {
                std::printf("%zu of %zu rows exported%s%s\n", result.succeeded.size(), rows,
                            result.failed.empty() ? "" : ": ", result.failed.empty() ? "" : result.failed[0].error.c_str());
                report.fail();
            }
        };
        const auto input = [&](const fs::path& out, ExportBatch::Mode mode) {
            ExportBatchInput in;
            in.batch.id = "BENCH";
            in.batch.outputFolder = out.string();
            in.batch.mode = mode;
            fs::remove_all(out);
            return in;
        };

        // Whole clips: byte copies, synced, against cp (with and without a final sync).
        const auto wholeClips = [&](const fs::path& from, const std::string& prefix, int count) {
            std::vector<ExportRowJob> jobs;
            for (int i = 0; i < count; ++i) {
                const auto name = prefix + std::to_string((prefix == "C" ? 1000 : 10000) + i) + ".mp4";
                jobs.push_back(job(i, ExportRowKind::wholeClip, from / name, folder / "whole" / name));
            }
            const std::string files = quoted(from) + "/" + prefix + "*.mp4 ";
            double ours = 1e300, cp = 1e300, cpSynced = 1e300;
            for (int round = 0; round < 3; ++round) {
                cp = std::min(cp, bench::best(1, [&] {
                    fs::remove_all(folder / "cp");
                    fs::create_directories(folder / "cp");
                    shell("cp " + files + quoted(folder / "cp"));
                }));
                shell("sync");
                cpSynced = std::min(cpSynced, bench::best(1, [&] {
                    fs::remove_all(folder / "cp");
                    fs::create_directories(folder / "cp");
                    shell("cp " + files + quoted(folder / "cp") + " && sync");
                }));
                const auto in = input(folder / "whole", ExportBatch::Mode::fastCopy);
                ours = std::min(ours, bench::best(1, [&] { check(runOnce(engine, in, jobs, approved), std::size_t(count)); }));
                shell("sync");
            }
            std::printf("%d whole clips of %ju bytes; load average %s\n", count,
                        static_cast<uintmax_t>(fs::file_size(jobs.front().sourcePath)), bench::loadAverage().c_str());
            const std::string label = std::to_string(count) + " whole clips";
            report(label + " vs cp", ours, cp, 0);  // cp leaves its copies in the page cache: no target
            report(label + " vs cp + sync", ours, cpSynced, 1.2);
        };
        if (part("whole")) wholeClips(media, "C", kWholeClips);
        if (part("small")) wholeClips(smallMedia, "S", smallClips);

        // Small whole clips with their camera sidecars, copied by the application's own sidecar copy.
        const auto withSidecars = [&](int every) {
            services.prepareSidecar = &CameraSidecarCopy::prepareSidecar;
            ExportEngine sidecarEngine(services);
            const fs::path out = folder / "sidecars";
            const fs::path peerOut = folder / "cp";
            std::vector<ExportRowJob> jobs;
            std::string files;
            for (int i = 0; i < smallClips; ++i) {
                const std::string stem = "S" + std::to_string(10000 + i);
                auto row = job(i, ExportRowKind::wholeClip, smallMedia / (stem + ".mp4"), out / (stem + ".mp4"));
                const fs::path sidecar = smallMedia / (stem + "M01.XML");
                fs::remove(sidecar);
                if (i % every == 0) {
                    std::ofstream(sidecar) << "<NonRealTimeMeta><Clip name=\"" << stem << "\"/></NonRealTimeMeta>\n";
                    row.sidecarSource = sidecar.string();
                    row.sidecarDestination = (out / (stem + ".XML")).string();
                }
                jobs.push_back(row);
            }
            files = quoted(smallMedia) + "/S*.mp4 " + quoted(smallMedia) + "/S*M01.XML ";
            shell("sync");
            double ours = 1e300, cpSynced = 1e300;
            for (int round = 0; round < 3; ++round) {  // interleaved, so both see the same disk state
                fs::remove_all(peerOut);
                fs::create_directories(peerOut);
                shell("sync");
                cpSynced = std::min(cpSynced, bench::best(1, [&] { shell("cp " + files + quoted(peerOut) + " && sync"); }));
                const auto in = input(out, ExportBatch::Mode::fastCopy);
                shell("sync");
                ours = std::min(ours, bench::best(1, [&] {
                    const ExportBatchResult result = runOnce(sidecarEngine, in, jobs, approved);
                    check(result, std::size_t(smallClips));
                }));
            }
            const auto sidecarsWritten = std::count_if(fs::directory_iterator(out), fs::directory_iterator(),
                                                       [](const fs::directory_entry& e) {
                                                           return e.path().extension() == ".XML";
                                                       });
            if (sidecarsWritten != (smallClips + every - 1) / every) {
                std::printf("%td sidecars written\n", sidecarsWritten);
                report.fail();
            }
            std::printf("%d whole clips, a sidecar beside every %s; load average %s\n", smallClips,
                        every == 1 ? "clip" : "third", bench::loadAverage().c_str());
            report(std::to_string(smallClips) + " clips, sidecar 1/" + std::to_string(every) + " vs cp + sync", ours,
                   cpSynced, 1.2);
        };
        if (part("sidecars")) {
            withSidecars(1);
            withSidecars(3);
        }

        // Subclips of `length` seconds every `spacing` seconds: our rows, and the peer's commands with `peerArgs`.
        const auto subclips = [&](int count, const fs::path& source, const std::string& name, double first,
                                  double spacing, double length, const std::optional<ColorAdjustment>& grade,
                                  const std::string& peerArgs) {
            std::pair<std::vector<ExportRowJob>, std::string> out;
            fs::create_directories(folder / ("peer-" + name));
            for (int i = 0; i < count; ++i) {
                const double in = first + i * spacing, end = in + length;
                const auto file = name + std::to_string(i) + ".mp4";
                auto row = job(i, ExportRowKind::subclip, source, folder / name / file);
                row.inSeconds = in;
                row.outSeconds = end;
                row.colorAdjustment = grade;
                out.first.push_back(row);
                out.second += "ffmpeg -v error -nostdin -y -ss " + twoDecimals(in) + " -to " + twoDecimals(end) +
                              " -i " + quoted(source) + " " + peerArgs + " " + quoted(folder / ("peer-" + name) / file) +
                              " && ";
            }
            out.second += "true";
            return out;
        };

        // Pass-through trims of 3 s spread over the long source.
        const auto [trimJobs, ffmpegTrims] =
            subclips(kPassthroughSubclips, longSource, "trims", 0.37, 1.3, 3, std::nullopt, "-c copy");
        if (part("trims")) {
            const double trimsPeer = bench::best(3, [&] { shell(ffmpegTrims); });
            const double trimsOurs = bench::best(3, [&] {
                check(runOnce(engine, input(folder / "trims", ExportBatch::Mode::fastCopy), trimJobs, approved),
                      kPassthroughSubclips);
            });
            report("20 pass-through subclips vs ffmpeg", trimsOurs, trimsPeer, 1.1);
        }

        // Graded re-encodes of 1 s subclips: the grade is the look LUT alone, so lut3d does the same work.
        ColorAdjustment look;
        look.enabled = true;
        look.lutId = "look";
        const auto [gradedJobs, ffmpegGraded] =
            subclips(kGradedSubclips, gradedSource, "graded", 0.5, 1.1, 1, look,
                     "-vf \"format=rgba,lut3d=file=" + quoted(cube) +
                         ":interp=tetrahedral,format=yuv420p\" -c:v libx264 -preset medium -crf 18 -profile:v high "
                         "-c:a aac -b:a 96k");
        if (part("graded")) {
            const double gradedPeer = bench::best(2, [&] { shell(ffmpegGraded); });
            const double gradedOurs = bench::best(2, [&] {
                check(runOnce(engine, input(folder / "graded", ExportBatch::Mode::accurateTranscode), gradedJobs,
                              approved),
                      kGradedSubclips);
            });
            report("10 graded subclips vs ffmpeg lut3d", gradedOurs, gradedPeer, 1.05);
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        report.fail();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return report.status();
}
