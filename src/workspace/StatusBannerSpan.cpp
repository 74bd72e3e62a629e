/*
 * Sweeps a header bar's buttons from left to right for the widest free stretch and sets the banner
 * at its right end.
 */
#include "workspace/StatusBannerSpan.h"

#include <algorithm>

namespace dorvik::status_banner {

Span spanBetween(int width, std::vector<Span> taken, int wanted, int gap) {
    std::sort(taken.begin(), taken.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    Span widest{gap, 0};
    int from = gap;
    const auto consider = [&](int to) {
        if (to - from > widest.width) widest = {from, to - from};
    };
    // Bar 200, gap 5, buttons 10–30 and 150–180: the widest stretch is 35–145, so a wanted 80 lies
    // at 65.
    for (const Span& button : taken) {
        consider(button.left - gap);
        from = std::max(from, button.left + button.width + gap);
    }
    consider(width - gap);
    const int banner = std::clamp(wanted, 0, widest.width);
    return {widest.left + widest.width - banner, banner};
}

}  // namespace dorvik::status_banner
