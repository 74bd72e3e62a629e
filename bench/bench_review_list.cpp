// The review clip list of a 50,000-clip project: the filter (flags only, then a search that misses every ASCII
// field so each clip is searched through) and the sort by file name. Set beside the same work done the plain way
// in this process on the same clips, the way `grep -i` and `sort -f -V` would do it: every field the filter
// searches scanned for the query without regard to ASCII case, then the names folded to upper case once and
// sorted stably in version order (strverscmp). Both sides start from the clips in memory and end with the clips
// in name order, which must agree. What differs is stated beside the figures: ours folds case and collates by
// Unicode (accents, other scripts); the plain way knows ASCII only. Target: filter plus name sort within the plain
// way's time. Usage: bench_review_list [clips, default 50000].
#include "BenchTiming.h"
#include "review/ClipFilter.h"
#include "review/ClipSort.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool plainContains(const std::optional<std::string>& field, const char* query) {
    return field && ::strcasestr(field->c_str(), query) != nullptr;
}

// The search over the fields the filter searches, then the version sort of the names: the plain way.
std::vector<const VideoItem*> plainFilterThenSort(const ClipList& clips, const std::string& query) {
    const char* q = query.c_str();
    std::vector<const VideoItem*> all, found;
    all.reserve(clips.size());
    for (const VideoItem& clip : clips) {
        all.push_back(&clip);
        bool hit = ::strcasestr(clip.fileName.c_str(), q) || plainContains(clip.notes, q);
        for (const std::string& tag : clip.tags) hit = hit || ::strcasestr(tag.c_str(), q);
        for (const Subclip& s : clip.subclips) hit = hit || plainContains(s.label, q) || plainContains(s.notes, q);
        if (hit) found.push_back(&clip);
    }
    if (!found.empty()) std::abort();  // the query misses every clip, as the filter's does
    std::vector<std::pair<std::string, const VideoItem*>> keyed;
    keyed.reserve(all.size());
    for (const VideoItem* clip : all) {
        std::string folded = clip->fileName;
        for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        keyed.emplace_back(std::move(folded), clip);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return ::strverscmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i) all[i] = keyed[i].second;
    return all;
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
    const auto all = ClipFilter({}).filteredVideos(clips);
    const double sortRating = bench::best(5, [&] { kept += sortedVideos(all, ClipSort::rating).size(); });

    // In turns, so that both sides meet the same load.
    double filterSearch = 1e300, sortName = 1e300, plain = 1e300;
    std::vector<ClipList::Ptr> ours;
    std::vector<const VideoItem*> theirs;
    for (int round = 0; round < 5; ++round) {
        filterSearch = std::min(filterSearch, bench::best(1, [&] {
            kept += ClipFilter(search).filteredVideos(clips).size();
        }));
        sortName = std::min(sortName, bench::best(1, [&] { ours = sortedVideos(all, ClipSort::filename); }));
        plain = std::min(plain, bench::best(1, [&] {
            theirs = plainFilterThenSort(clips, ClipFilter::normalizedQuery(search.searchQuery));
        }));
    }
    bool sameOrder = ours.size() == theirs.size();
    for (std::size_t i = 0; sameOrder && i < ours.size(); ++i) sameOrder = ours[i].get() == theirs[i];

    std::printf("%d clips (%zu kept in all runs); load average %s\n", count, kept, bench::loadAverage().c_str());
    std::printf("filter, flags only:        %9.2f ms\n", filterFlags * 1e3);
    std::printf("filter, search every field:%9.2f ms\n", filterSearch * 1e3);
    std::printf("sort by file name:         %9.2f ms\n", sortName * 1e3);
    std::printf("sort by rating:            %9.2f ms\n", sortRating * 1e3);
    std::printf("plain way, search + sort:  %9.2f ms  (strcasestr over the same fields, then strverscmp on "
                "upper-cased names; ASCII only where ours folds and collates Unicode)\n",
                plain * 1e3);
    bench::Targets targets;
    targets.require("both sides list the clips in the same order", sameOrder);
    targets.atMost("(search filter + name sort) / plain way", (filterSearch + sortName) / plain, 1.0, "x");
    return targets.status();
}
