#pragma once
// The orders of the review clip list, stored by their names.
#include "model/ClipList.h"
#include "model/StringEnum.h"

#include <vector>

namespace dorvik {

enum class ClipSort { filename, imported, rating, duration };

template <>
struct EnumStrings<ClipSort> {
    static constexpr std::string_view name = "ClipSort";
    static constexpr std::array table{
        std::pair{ClipSort::filename, std::string_view("filename")},
        std::pair{ClipSort::imported, std::string_view("imported")},
        std::pair{ClipSort::rating, std::string_view("rating")},
        std::pair{ClipSort::duration, std::string_view("duration")},
    };
};

class FileNameSortKeys;

// The clips stably reordered: file names as a file manager lists them (A to Z), newest import first,
// highest rating first or longest first. Clips the order does not tell apart keep their input order.
// `keys`, when given, keeps the file names' collation keys for the next sort.
std::vector<ClipList::Ptr> sortedVideos(std::vector<ClipList::Ptr> clips, ClipSort sort,
                                        FileNameSortKeys* keys = nullptr);

// Whether the order reads the same key from both clips: a clip changed without changing its key keeps its
// place among the others.
bool sameSortKey(const VideoItem& a, const VideoItem& b, ClipSort sort);

}  // namespace dorvik
