#include "review/ClipSort.h"

#include "platform/base/Text.h"
#include "review/FileNameSortKeys.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace dorvik {

std::vector<ClipList::Ptr> sortedVideos(std::vector<ClipList::Ptr> clips, ClipSort sort, FileNameSortKeys* keys) {
    switch (sort) {
        case ClipSort::filename: {
            // Collation keys once per clip: a collator comparison per pair would dominate a long list.
            std::vector<std::string> made;  // the keys, when none are kept between sorts
            if (!keys) {
                made.reserve(clips.size());
                for (const auto& clip : clips) made.push_back(text::localizedSortKey(clip->fileName));
            }
            std::vector<std::pair<std::string_view, ClipList::Ptr>> keyed;
            keyed.reserve(clips.size());
            for (std::size_t i = 0; i < clips.size(); ++i) {
                const std::string_view key = keys ? std::string_view(keys->key(clips[i]->fileName)) : made[i];
                keyed.emplace_back(key, std::move(clips[i]));
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < keyed.size(); ++i) clips[i] = std::move(keyed[i].second);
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
