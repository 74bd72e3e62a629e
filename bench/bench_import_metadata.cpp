// The import's metadata phase: media facts, thumbnail and log-format guess for every new clip, through the
// import run with the application's own probe and detection, over generated two-second clips referenced in
// place. The peer is what a script would do per clip, `ffprobe` and then `ffmpeg` writing the thumbnail, timed
// on the first clips (a sample) and scaled to them all; the target is absolute: 20 ms a clip (20 s for 1,000).
// The GUI thread's worst delay while the phase runs (a zero timer posted every 10 ms) is printed beside it.
// Usage: bench_import_metadata [clips, default 1000] [peer sample, default 40].
#include "BenchStore.h"
#include "BenchTiming.h"
#include "PeerRun.h"
#include "color/engine/LogFormatDetectionService.h"
#include "import/ImportRun.h"
#include "import/MetadataProbeService.h"
#include "import/TranscriptionQueue.h"
#include "model/Project.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

constexpr double kTargetSecondsPerClip = 0.020;

// The longest a zero timer, posted every 10 ms, waited beyond its due time.
class GuiDelayWatch {
public:
    GuiDelayWatch() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 late = clock_.restart() - 10;
            worst_ = std::max(worst_, late);
        });
        clock_.start();
        timer_.start();
    }
    double worstMs() const { return double(worst_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

std::vector<fs::path> makeClips(const fs::path& folder, int count) {
    fs::create_directories(folder);
    const fs::path first = folder / "C0001.MP4";
    bench::shell("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2 -f lavfi -i "
                 "sine=frequency=440:duration=2 -c:v libx264 -preset veryfast -b:v 7M -pix_fmt yuv420p -g 25 "
                 "-c:a aac -shortest " +
                 bench::quoted(first));
    std::vector<fs::path> clips{first};
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "C%04d.MP4", i + 1);
        fs::copy_file(first, folder / name, fs::copy_options::overwrite_existing);
        clips.push_back(folder / name);
    }
    return clips;
}

ImportPreviewRow rowFor(const fs::path& clip) {
    ImportPreviewRow row;
    row.id = clip.filename().string();
    row.source.id = row.id;
    row.source.path = clip;
    row.source.fileSizeBytes = fs::file_size(clip);
    row.proposedName = row.id;
    return row;
}

// Imports the clips in place into a fresh project in `projectFolder`; returns the seconds of the metadata phase
// (from the commit to the end) and sets `worstDelayMs`.
double importOnce(const std::vector<fs::path>& clips, const fs::path& projectFolder, double& worstDelayMs,
                  std::size_t& withThumbnail) {
    fs::remove_all(projectFolder);
    fs::create_directories(projectFolder);
    Project project;
    project.id = "BENCH";
    project.filePath = (projectFolder / "Bench.qvdorvik").string();
    bench::BenchStore store(project);
    ImportRun::Services services{std::make_shared<MetadataProbeService>(), std::make_shared<LogFormatDetectionService>(), {}};
    auto run = std::make_shared<ImportRun>(&store, std::weak_ptr<TranscriptionQueue>(), std::move(services));
    std::vector<ImportPreviewRow> rows;
    for (const fs::path& clip : clips) rows.push_back(rowFor(clip));

    QElapsedTimer clock;
    QObject::connect(&store, &ProjectStore::projectChanged, [&] {
        if (!clock.isValid() && !store.project()->videos.empty()) clock.start();  // the commit
    });
    GuiDelayWatch watch;
    QEventLoop loop;
    QObject::connect(run.get(), &ImportRun::finished, &loop, &QEventLoop::quit);
    run->start(std::move(rows), {SourceImportMode::inPlace, std::nullopt});
    loop.exec();
    const double seconds = clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0;
    worstDelayMs = watch.worstMs();
    withThumbnail = 0;
    for (const VideoItem& clip : store.project()->videos)
        if (clip.thumbnailPath && clip.width) ++withThumbnail;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int sample = std::min(count, argc > 2 ? std::max(1, std::atoi(argv[2])) : 40);
    const fs::path folder = fs::current_path() / (".dorvik-bench-metadata-" + std::to_string(::getpid()));
    bench::PeerReport report("ffprobe+ffmpeg");
    try {
        const std::vector<fs::path> clips = makeClips(folder / "card", count);
        bench::shell("sync");
        // The peer on a sample of the clips, scaled to all of them.
        const fs::path peerOut = folder / "peer";
        fs::create_directories(peerOut);
        const double peerSample = bench::best(1, [&] {
            for (int i = 0; i < sample; ++i) {
                const std::string in = bench::quoted(clips[std::size_t(i)]);
                bench::shell("ffprobe -v error -show_format -show_streams " + in + " > /dev/null");
                bench::shell("ffmpeg -v error -y -ss 0.2 -i " + in + " -frames:v 1 -vf scale=480:270 " +
                             bench::quoted(peerOut / (std::to_string(i) + ".jpg")));
            }
        });
        const double peer = peerSample * count / sample;
        double worstMs = 0;
        std::size_t withThumbnail = 0;
        double ours = 1e300;
        for (int round = 0; round < 2; ++round) {
            double worst = 0;
            ours = std::min(ours, importOnce(clips, folder / "project", worst, withThumbnail));
            worstMs = std::max(worstMs, worst);
        }
        std::printf("%d two-second 1080p clips in %s; load average %s\n", count, folder.c_str(),
                    bench::loadAverage().c_str());
        if (withThumbnail != std::size_t(count)) {
            std::printf("only %zu of %d clips got their facts and thumbnail\n", withThumbnail, count);
            report.fail();
        }
        report("metadata and thumbnails", ours, peer, 0);
        const double target = kTargetSecondsPerClip * count;
        const bool met = ours <= target;
        std::printf("%-34s %7.3f s for %d clips  (target <= %.1f s) %s\n", "metadata and thumbnails", ours, count,
                    target, met ? "ok" : "ABOVE TARGET");
        std::printf("%-34s %7.1f ms  (target <= 100 ms) %s\n", "GUI thread's worst delay", worstMs,
                    worstMs <= 100 ? "ok" : "ABOVE TARGET");
        if (!met || worstMs > 100) report.fail();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        report.fail();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return report.status();
}
