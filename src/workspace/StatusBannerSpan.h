#pragma once
// Where the status banner lies across the header bar: in the widest stretch its buttons leave free, at the
// right end of it (beside the buttons there), as wide as the banner asks or as that stretch allows. It
// covers only what is not clicked (the project's name, empty ground) and moves nothing.
#include <vector>

namespace dorvik::status_banner {

struct Span {
    int left = 0;
    int width = 0;
};

// `width` is the bar's, `taken` the spans of its buttons, `wanted` the banner's own width; `gap` is kept
// clear beside every button and at both ends.
Span spanBetween(int width, std::vector<Span> taken, int wanted, int gap);

}  // namespace dorvik::status_banner
