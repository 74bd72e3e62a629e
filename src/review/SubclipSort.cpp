/*
 * Both overloads compare with a strict less-than, as std::stable_sort requires; the second moves
 * only the pointers and dereferences them, so none may be null.
 */
#include "review/SubclipSort.h"

#include <algorithm>

namespace dorvik {

void sortSubclipsByCreationIndex(std::vector<Subclip>& subclips) {
    std::stable_sort(subclips.begin(), subclips.end(),
                     [](const Subclip& a, const Subclip& b) { return a.creationIndex < b.creationIndex; });
}

void sortSubclipsByCreationIndex(std::vector<const Subclip*>& subclips) {
    std::stable_sort(subclips.begin(), subclips.end(),
                     [](const Subclip* a, const Subclip* b) { return a->creationIndex < b->creationIndex; });
}

}  // namespace dorvik
