#pragma once
// Small clips for the review tests: a file name, a rating and whatever else a case sets.
#include "model/ClipList.h"
#include "support/Samples.h"

#include <string>
#include <vector>

namespace dorvik::review_test {

inline VideoItem clip(const std::string& fileName, int64_t rating = 0) {
    VideoItem c;
    c.id = fileName;
    c.fileName = fileName;
    c.rating = rating;
    c.createdAt = c.updatedAt = test::sampleDate();
    return c;
}

inline Subclip subclip(std::optional<std::string> label, int64_t rating = 0) {
    Subclip s;
    s.id = label.value_or("sub");
    s.label = std::move(label);
    s.rating = rating;
    s.selectedForExport = false;
    return s;
}

// A clip "A001_C003.mov" and its unlabelled, unrated, unselected subclip 3 from 75.5 s.
struct ClipAndSubclip {
    VideoItem parent;
    Subclip subclip;
};
inline ClipAndSubclip subclipThree(double outSeconds) {
    ClipAndSubclip pair;
    pair.parent.id = "C1";
    pair.parent.fileName = "A001_C003.mov";
    pair.subclip.id = "S1";
    pair.subclip.creationIndex = 3;
    pair.subclip.inSeconds = 75.5;
    pair.subclip.outSeconds = outSeconds;
    pair.subclip.selectedForExport = false;
    return pair;
}

inline std::vector<std::string> fileNames(const std::vector<ClipList::Ptr>& clips) {
    std::vector<std::string> out;
    for (const auto& c : clips) out.push_back(c->fileName);
    return out;
}

}  // namespace dorvik::review_test
