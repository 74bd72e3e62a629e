// The review clip list of a 50,000-clip project: the filter (flags only, then a search that misses
// every ASCII field so each clip is searched through) and the sort by file name, against `sort -f -V`
// ordering the same file names, the way a terminal user would list them. Target: filter plus name
// sort within the peer's time. Usage: bench_review_list [clips, default 50000].
#include "BenchTiming.h"
#include "review/ClipFilter.h"
#include "review/ClipSort.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dorvik;

ClipList makeClips(int count) {
    std::vector<VideoItem> clips;
    clips.reserve(count);
    for (int i = 0; i < count; ++i) {
        VideoItem v;
        v.id = "clip-" + std::to_string(i);
        v.fileName = (i % 3 ? "A" : "c") + std::to_string((i * 7919) % count) + "_take.mov";
        v.rating = i % 6;
        v.tags = {"b-roll", "day 1"};
        v.notes = "A note long enough to search through.";
        Subclip s;
        s.id = v.id + "-s";
        s.label = "wide shot";
        v.subclips.push_back(s);
        clips.push_back(std::move(v));
    }
    return ClipList(std::move(clips));
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 50'000;
    const ClipList clips = makeClips(count);

    std::size_t kept = 0;
    ReviewFilterSettings flags;
    flags.rating = RatingFilter::threshold(1);
    const double filterFlags = bench::best(5, [&] { kept += ClipFilter(flags).filteredVideos(clips).size(); });
    ReviewFilterSettings search;
    search.searchQuery = "  Sunset ";
    const double filterSearch = bench::best(5, [&] { kept += ClipFilter(search).filteredVideos(clips).size(); });
    const auto all = ClipFilter({}).filteredVideos(clips);
    const double sortName = bench::best(5, [&] { kept += sortedVideos(all, ClipSort::filename).size(); });
    const double sortRating = bench::best(5, [&] { kept += sortedVideos(all, ClipSort::rating).size(); });

    const auto names = std::filesystem::temp_directory_path() / "bench_review_list_names.txt";
    {
        std::ofstream out(names);
        for (const VideoItem& clip : clips) out << clip.fileName << '\n';
    }
    const std::string command = "sort -f -V " + names.string() + " > /dev/null";
    const double peer = bench::best(5, [&] {
        if (std::system(command.c_str()) != 0) std::abort();
    });
    std::filesystem::remove(names);

    std::printf("%d clips (%zu kept in all runs)\n", count, kept);
    std::printf("filter, flags only:        %9.2f ms\n", filterFlags * 1e3);
    std::printf("filter, search every field:%9.2f ms\n", filterSearch * 1e3);
    std::printf("sort by file name:         %9.2f ms\n", sortName * 1e3);
    std::printf("sort by rating:            %9.2f ms\n", sortRating * 1e3);
    std::printf("peer, sort -f -V:          %9.2f ms\n", peer * 1e3);
    std::printf("ratio (search filter + name sort) / peer: %.2f (target <= 1.00)\n",
                (filterSearch + sortName) / peer);
    return 0;
}
