/*
 * Caches a sort key for each file name, with the map's views pointing into blocks that stay put
 * until trim drops everything.
 */
#include "review/FileNameSortKeys.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dorvik {

namespace {
constexpr std::size_t kBlockBytes = 64 * 1024;
}

std::string_view FileNameSortKeys::keep(std::string_view text) {
    if (text.empty()) return {};
    // Also true on the first call, when both counts are 0. A text over 64 KB gets a block of its
    // own size.
    if (text.size() > capacity_ - used_) {
        capacity_ = std::max(kBlockBytes, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
}

std::string_view FileNameSortKeys::key(std::string_view fileName) {
    if (const auto it = keys_.find(fileName); it != keys_.end()) return it->second;
    const std::string made = text::localizedSortKey(fileName);
    // The map must refer to kept copies, since the caller's name may not outlive this call.
    const std::string_view name = keep(fileName);
    const std::string_view key = keep(made);
    keys_.emplace(name, key);
    return key;
}

void FileNameSortKeys::trim(std::size_t limit) {
    if (keys_.size() <= limit) return;
    keys_.clear();
    blocks_.clear();
    capacity_ = used_ = 0;
}

}  // namespace dorvik
