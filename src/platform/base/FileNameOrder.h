#pragma once
// Puts a list in the order a file manager lists names (text::localizedSortKey: case-insensitive, digits as
// numbers), each name keyed once so that a long list sorts cheaply. Stable: items whose names collate
// alike keep their order.
#include "platform/base/Text.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::text {

// `nameOf(item)` gives the item's name as UTF-8 text.
template <class T, class NameOf>
void sortByFileName(std::vector<T>& items, NameOf nameOf) {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(localizedSortKey(nameOf(item)));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

}  // namespace dorvik::text
