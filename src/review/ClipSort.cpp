#include "review/ClipSort.h"

#include "platform/base/Text.h"
#include "review/FileNameSortKeys.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace dorvik {

std::vector<ClipList::Ptr> sortedVideos(std::vector<ClipList::Ptr> clips, ClipSort sort, FileNameSortKeys* keys) {
    switch (sort) {
        case ClipSort::filename: {
            // Collation keys once per clip: a collator comparison per pair would dominate a long list. Keys made
            // here share one buffer and the sort moves indices: on a long list, fresh memory (a string per key,
            // a clip pointer moved at every merge) costs more than the collation itself.
            const std::size_t count = clips.size();
            std::vector<std::string_view> keyOf(count);
            std::string made;  // the keys, when none are kept between sorts
            if (keys) {
                for (std::size_t i = 0; i < count; ++i) keyOf[i] = keys->key(clips[i]->fileName);
            } else {
                std::vector<std::size_t> ends(count);
                made.reserve(count * 32);
                for (std::size_t i = 0; i < count; ++i) {
                    text::appendLocalizedSortKey(made, clips[i]->fileName);
                    ends[i] = made.size();
                }
                for (std::size_t i = 0, begin = 0; i < count; begin = ends[i++])
                    keyOf[i] = std::string_view(made).substr(begin, ends[i] - begin);
            }
            std::vector<std::uint32_t> order(count);
            std::iota(order.begin(), order.end(), 0u);
            std::stable_sort(order.begin(), order.end(),
                             [&keyOf](std::uint32_t a, std::uint32_t b) { return keyOf[a] < keyOf[b]; });
            // The clips moved into that order in place, cycle by cycle; a placed clip's entry becomes its own index.
            for (std::uint32_t start = 0; start < count; ++start) {
                if (order[start] == start) continue;
                ClipList::Ptr held = std::move(clips[start]);
                std::uint32_t at = start;
                while (order[at] != start) {
                    const std::uint32_t from = order[at];
                    clips[at] = std::move(clips[from]);
                    order[at] = at;
                    at = from;
                }
                clips[at] = std::move(held);
                order[at] = at;
            }
            break;
        }
        case ClipSort::imported:
            std::stable_sort(clips.begin(), clips.end(),
                             [](const ClipList::Ptr& a, const ClipList::Ptr& b) { return a->createdAt > b->createdAt; });
            break;
        case ClipSort::rating:
            std::stable_sort(clips.begin(), clips.end(),
                             [](const ClipList::Ptr& a, const ClipList::Ptr& b) { return a->rating > b->rating; });
            break;
        case ClipSort::duration:
            std::stable_sort(clips.begin(), clips.end(), [](const ClipList::Ptr& a, const ClipList::Ptr& b) {
                return a->durationSeconds > b->durationSeconds;
            });
            break;
    }
    return clips;
}

bool sameSortKey(const VideoItem& a, const VideoItem& b, ClipSort sort) {
    switch (sort) {
        case ClipSort::filename:
            return a.fileName == b.fileName;
        case ClipSort::imported:
            return a.createdAt == b.createdAt;
        case ClipSort::rating:
            return a.rating == b.rating;
        case ClipSort::duration:
            return a.durationSeconds == b.durationSeconds;
    }
    return false;
}

}  // namespace dorvik
