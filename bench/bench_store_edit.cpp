// The cost of one clip edit through the store (snapshot, copy, change, updatedAt, compare, notify) on a
// project of 1,000 clips against one of 50,000, with a full undo history. Target: the large edit within
// 2x the small one. Usage: bench_store_edit [edits per size, default 2000].
#include "BenchStore.h"
#include "BenchTiming.h"
#include "model/Project.h"
#include "store/ClipEdits.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace dorvik;
using Clock = std::chrono::steady_clock;

Project makeProject(int clips) {
    const auto now = std::chrono::system_clock::now();
    Project p;
    p.id = "BENCH";
    p.name = "Bench";
    p.filePath = "/tmp/bench.qvdorvik";
    p.createdAt = now;
    p.updatedAt = now;
    p.schemaVersion = Project::kCurrentSchemaVersion;
    std::vector<VideoItem> videos;
    videos.reserve(clips);
    for (int i = 0; i < clips; ++i) {
        VideoItem v;
        v.id = "clip-" + std::to_string(i);
        v.fileName = v.id + ".mov";
        v.sourcePath = "/footage/" + v.fileName;
        v.parentFolder = "/footage";
        v.durationSeconds = 10;
        v.tags = {"b-roll", "day 1"};
        v.notes = "A note long enough to make copying a clip cost something real.";
        v.createdAt = now;
        v.updatedAt = now;
        videos.push_back(std::move(v));
    }
    p.videos = ClipList(std::move(videos));
    return p;
}

// Median seconds of one edit over `edits` edits, after filling the undo history.
double medianEdit(int clips, int edits) {
    bench::BenchStore store(makeProject(clips));
    int notified = 0;
    QObject::connect(&store, &ProjectStore::projectChanged, [&] { ++notified; });
    const std::string target = "clip-" + std::to_string(clips / 2);
    for (int i = 0; i < ProjectStore::kUndoLimit; ++i) store.apply(clip_edits::setRating(target, i % 6));

    std::vector<double> times;
    times.reserve(edits);
    for (int i = 0; i < edits; ++i) {
        const auto start = Clock::now();
        store.apply(clip_edits::setRating(target, i % 6));
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (notified == 0) std::abort();
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int edits = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const double small = medianEdit(1'000, edits);
    const double large = medianEdit(50'000, edits);
    std::printf("one clip edit, 1,000 clips:  %9.2f us\n", small * 1e6);
    std::printf("one clip edit, 50,000 clips: %9.2f us\n", large * 1e6);
    bench::Targets targets;
    targets.atMost("one edit at 50,000 clips / at 1,000", large / small, 2, "x");
    return targets.status();
}
