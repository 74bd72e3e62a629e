// A clip's filmstrip (15 frames fitted inside 320×180, written as JPEG) beside 15 runs of the ffmpeg command,
// one seek and one frame each, on the same generated 1080p and 4K clips. Prints each time and the ratio
// (ours / ffmpeg).
// Usage: bench_filmstrip [seconds per clip, default 20] [heights, default "1080,2160"]
#include "BenchTiming.h"
#include "PeerRun.h"
#include "review/FilmstripService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using bench::best;
using bench::quoted;
using bench::shell;

namespace {

namespace fs = std::filesystem;
using namespace dorvik;

// Any fixed id will do here, since benchClip empties the cache before each generation, so one
// height's frames can't be reused for another.
const std::string kClipId = "0B6F5C1E-2D7A-4E38-9C41-8A5D3F2B7E60";

// Kept at file scope because benchClip adds its ratios to it while main records failures in it and
// returns its status.
bench::PeerReport report("ffmpeg");

// Runs the generation to its end in a local event loop, rethrowing what it threw.
void generate(const fs::path& clip, const fs::path& cacheRoot) {
    std::exception_ptr error;
    // The paths are taken by value, so the coroutine's frame owns them across the suspension. The
    // error slot is a reference, which holds because waitFor below blocks until the task is
    // finished, while the local is still alive.
    auto run = [](fs::path source, fs::path root, std::exception_ptr& err) -> QCoro::Task<> {
        try {
            auto frames = FilmstripService::generateFrames(std::move(source), kClipId, std::move(root));
            co_await frames;
        } catch (...) {
            err = std::current_exception();
        }
    };
    QCoro::waitFor(run(clip, cacheRoot, error));
    if (error) std::rethrow_exception(error);
}

void benchClip(const fs::path& folder, int height, int seconds) {
    // 1080 gives 1920 and 2160 gives 3840. 4:2:0 video in libx264 needs an even width and height.
    const int width = height * 16 / 9;
    const std::string label = std::to_string(height) + "p";
    const fs::path clip = folder / ("clip-" + label + ".mp4");
    // At 30 frames a second, -g 60 puts keyframes at most 2 s apart, which bounds how far a
    // decoder must run on after a seek.
    shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
          std::to_string(height) + ":rate=30:duration=" + std::to_string(seconds) +
          " -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p " + quoted(clip));
    const fs::path cache = folder / "cache";
    const fs::path theirs = folder / "theirs";
    fs::create_directories(theirs);
    const std::vector<MediaTime> times = FilmstripService::frameTimes(seconds);

    // Both timings are arguments of one call, so C++ leaves open which runs first. Neither may
    // depend on the other's output; they share only the clip.
    report("filmstrip " + label,
           best(3, [&] {
               fs::remove_all(cache);  // every run makes all 15 frames
               generate(clip, cache);
           }),
           best(3, [&] {
               // With -ss before -i, ffmpeg seeks to a keyframe first and decodes only from there
               // to the wanted time.
               for (std::size_t i = 0; i < times.size(); ++i)
                   shell("ffmpeg -y -hide_banner -loglevel error -nostdin -ss " + std::to_string(times[i].seconds()) +
                         " -i " + quoted(clip) +
                         " -frames:v 1 -vf scale=320:180:force_original_aspect_ratio=decrease -q:v 5 " +
                         quoted(theirs / ("frame-" + std::to_string(i) + ".jpg")));
           }),
           0.5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<int> heights;
    std::stringstream list(argc > 2 ? argv[2] : "1080,2160");
    for (std::string item; std::getline(list, item, ',');) heights.push_back(std::stoi(item));

    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-filmstrip-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("filmstrip vs 15 ffmpeg seeks: %d s clips (ours takes the first frame within 0.1 s of each time, "
                "ffmpeg decodes to the exact time)\n",
                seconds);
    // A failure at one height skips the remaining ones, but the folder is still removed below.
    try {
        for (int h : heights) benchClip(folder, h, seconds);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        report.fail();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return report.status();
}
