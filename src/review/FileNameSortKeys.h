#pragma once
// Collation keys of clip file names, kept from one sort to the next: a long list sorted again after every
// edit computes keys only for names it has not seen. GUI thread only, like the list it serves.
#include <cstddef>
#include <string>
#include <unordered_map>

namespace dorvik {

class FileNameSortKeys {
public:
    // The key `text::localizedSortKey` gives for the name.
    const std::string& key(const std::string& fileName);
    // Forgets every key once more than `limit` names are held, so that renamed and removed clips do not
    // pile up.
    void trim(std::size_t limit);
    std::size_t size() const { return keys_.size(); }

private:
    std::unordered_map<std::string, std::string> keys_;
};

}  // namespace dorvik
