#pragma once
// A marked span of clip time the transcript text shows: a subclip (underlined, the active one stronger) or a
// search match (highlighted; its isActive is never read, the active match is told by index).
#include <string>

namespace dorvik {

struct SubclipMark {
    std::string id;
    double start = 0;
    double end = 0;
    bool isActive = false;

    friend bool operator==(const SubclipMark&, const SubclipMark&) = default;
};

}  // namespace dorvik
