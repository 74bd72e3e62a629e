#pragma once
// Collation keys of clip file names, kept from one sort to the next: a long list sorted again after every
// edit computes keys only for names it has not seen. GUI thread only, like the list it serves.
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvik {

class FileNameSortKeys {
public:
    // The key `text::localizedSortKey` gives for the name; the view lasts until `trim` forgets it.
    std::string_view key(std::string_view fileName);
    // Forgets every key once more than `limit` names are held, so that renamed and removed clips do not
    // pile up.
    void trim(std::size_t limit);
    std::size_t size() const { return keys_.size(); }

private:
    std::string_view keep(std::string_view text);

    // Names and keys live in large blocks: a first sort of tens of thousands of clips would otherwise
    // allocate two strings for each.
    std::unordered_map<std::string_view, std::string_view> keys_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t capacity_ = 0, used_ = 0;  // of the last block
};

}  // namespace dorvik
