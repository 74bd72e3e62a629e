#include "review/FileNameSortKeys.h"

#include "platform/base/Text.h"

namespace dorvik {

const std::string& FileNameSortKeys::key(const std::string& fileName) {
    auto it = keys_.find(fileName);
    if (it == keys_.end()) it = keys_.emplace(fileName, text::localizedSortKey(fileName)).first;
    return it->second;
}

void FileNameSortKeys::trim(std::size_t limit) {
    if (keys_.size() > limit) keys_.clear();
}

}  // namespace dorvik
