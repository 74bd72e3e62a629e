// The export beside the command-line tools doing the same work, in one run:
// - whole clips of a camera card, timed as a user waits for them: from the export sheet's Start to its done stage,
//   over the application's own project store (the backup before the run, the manifest after it, the exported
//   marks and the batch recorded), against `cp` of exactly the files the run wrote (the clips and their camera
//   sidecars, listed from the output folder after the run) and `sync`. 50 clips of 8 MiB without sidecars, and 500
//   of about 1 MiB with a sidecar beside every clip and beside every third. Each round runs both back to back, the
//   previous copies deleted and synced outside both timers, and the medians of the rounds decide;
// - 20 subclips in fast-copy mode (pass-through trims) against 20 `ffmpeg -ss -to -c copy` runs;
// - 10 graded subclips in accurate-transcode mode against `ffmpeg` with the same encoder settings (x264 medium,
//   CRF 18, High profile; AAC) and the grade's LUT as a `lut3d` filter.
// The subclip cases time the engine alone on planned rows (the manifest writer a stand-in that writes nothing):
// they compare encoding work, beside which the store's part is noise.
// Usage: bench_export [MiB per whole clip, default 8] [graded height, default 720]
//                     [whole|sidecars|trims|graded, default all] [card clips, default 500]
#include "BenchCard.h"
#include "BenchGrade.h"
#include "BenchStore.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "export/ExportEngine.h"
#include "output_ui/ExportViewModel.h"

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
constexpr int kRounds = 5;
constexpr int kPassthroughSubclips = 20;
constexpr int kGradedSubclips = 10;

ExportBatchResult runOnce(ExportEngine& engine, const ExportBatchInput& input, const std::vector<ExportRowJob>& jobs,
                          const std::vector<std::string>& approved) {
    auto task = engine.run(input, jobs, approved, ExportDestination::open(input.batch.outputFolder), {});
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
    const int cardClips = argc > 4 ? std::max(1, std::atoi(argv[4])) : 500;
    const auto part = [&only](const char* name) { return only.empty() || only == name; };
    const fs::path folder = fs::current_path() / (".dorvik-bench-export-" + std::to_string(::getpid()));
    const fs::path media = folder / "media";
    bench::PeerReport report("peer");
    try {
        fs::create_directories(media);
        // Footage for the subclips: a 30 s long-GOP source with B-frames for the trims, and a shorter one at the
        // graded height. The card cases make their own.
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
                                    std::vector<ExportRowFailure>, OpenFolder) -> QCoro::Task<fs::path> {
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

        // Whole clips of a card through the export sheet over a real store, beside cp + sync of what the run wrote.
        const auto card = [&](int clips, int clipMib, int sidecarEvery) {
            const fs::path caseFolder = folder / ("card-" + std::to_string(clips) + "-" + std::to_string(sidecarEvery));
            fs::create_directories(caseFolder);
            const fs::path source = caseFolder / "source.mp4";
            shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -f lavfi -i "
                  "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast -b:v " +
                  std::to_string(clipMib * 2) + "M -pix_fmt yuv420p -c:a aac -shortest " + quoted(source));
            const bench::Card cardFiles = bench::makeCard(caseFolder, source, clips, sidecarEvery, 0);
            const fs::path support = caseFolder / "support";
            const fs::path out = fs::path(cardFiles.project.filePath).parent_path() / "selects";
            const fs::path peerOut = caseFolder / "peer";
            std::vector<double> ours, peer;
            std::vector<fs::path> written;
            std::string peerCommand;
            for (int round = 0; round < kRounds; ++round) {
                fs::remove_all(out);
                fs::remove_all(peerOut);
                shell("sync");
                std::optional<ExportBatchResult> result;
                {
                    bench::DiskStore store(cardFiles.project, support, cardFiles.root);
                    const auto model = std::make_shared<ExportViewModel>(ExportEngine::standardServices(colors));
                    model->prepare(*store.project());
                    const Project project = *store.project();
                    ours.push_back(bench::best(1, [&] {
                        model->start(project, store);
                        bench::waitFor(model.get(), &ExportViewModel::runFinished);
                    }));
                    result = model->result();
                    if (model->backupError()) {
                        std::printf("backup failed: %s\n", model->backupError()->c_str());
                        report.fail();
                    }
                }
                if (!result || result->succeeded.size() != std::size_t(clips) || !result->manifestSidecarPath) {
                    std::printf("%zu of %d rows exported%s%s\n", result ? result->succeeded.size() : 0, clips,
                                result && !result->failed.empty() ? ": " : "",
                                result && !result->failed.empty() ? result->failed[0].error.c_str() : "");
                    report.fail();
                    return;
                }
                // The peer copies what the run wrote besides its manifest: each clip from the card, and each
                // sidecar from beside its clip.
                const fs::path manifest = fs::path(*result->manifestSidecarPath).lexically_relative(out);
                std::vector<fs::path> files = bench::filesBelow(out);
                files.erase(std::remove(files.begin(), files.end(), manifest), files.end());
                if (round == 0) {
                    written = files;
                    bench::PeerCopy copy;
                    int sidecars = 0;
                    for (const fs::path& file : files) {
                        fs::path from = file;
                        if (file.extension() == ".XML") {
                            from = file.stem().string() + "M01.XML";
                            ++sidecars;
                        }
                        if (!fs::exists(cardFiles.clipFolder / from)) throw std::runtime_error("unknown file " + file.string());
                        copy.add(cardFiles.clipFolder, from);
                    }
                    if (sidecars != cardFiles.sidecars || copy.size() != std::size_t(clips + sidecars))
                        throw std::runtime_error("the run wrote " + std::to_string(copy.size()) + " files");
                    peerCommand = copy.command(caseFolder, peerOut);
                } else if (files != written) {
                    throw std::runtime_error("the run wrote other files than in its first round");
                }
                peer.push_back(bench::best(1, [&] { shell(peerCommand); }));
                std::printf("  round %d: ours %.3f s, cp + sync %.3f s, %.2fx; load average %s\n", round + 1,
                            ours.back(), peer.back(), ours.back() / peer.back(), bench::loadAverage().c_str());
            }
            std::printf("%d whole clips of %ju bytes, %s, from Start to done over a real store; load average %s\n",
                        clips, static_cast<uintmax_t>(fs::file_size(source)),
                        sidecarEvery == 1   ? "a sidecar beside every clip"
                        : sidecarEvery == 3 ? "a sidecar beside every third"
                                            : "no sidecars",
                        bench::loadAverage().c_str());
            report(std::to_string(clips) + " clips" +
                       (sidecarEvery > 0 ? ", sidecar 1/" + std::to_string(sidecarEvery) : "") +
                       " vs cp + sync, medians",
                   bench::median(ours), bench::median(peer), 1.2);
            fs::remove_all(caseFolder);
        };
        if (part("whole")) card(kWholeClips, mib, 0);
        if (part("sidecars")) {
            card(cardClips, 1, 1);
            card(cardClips, 1, 3);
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
            report("20 pass-through subclips vs ffmpeg", trimsOurs, trimsPeer, 0.3);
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
