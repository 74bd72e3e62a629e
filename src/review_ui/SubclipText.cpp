/*
 * Formats subclip times and titles as text; range builds on time, so both of its ends follow the
 * same fallback.
 */
#include "review_ui/SubclipText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace dorvik::subclip_text {

std::string time(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "00:00";
    const double hundredths = std::trunc(seconds * 100);
    // Keeps the cast below within int64_t, also when the multiplication overflowed to infinity.
    if (hundredths > 9.0e15) return "00:00";
    const auto total = static_cast<int64_t>(hundredths);
    // 75.5 seconds is 7550 hundredths: 1 minute, 75 % 60 = 15 seconds, 50 left, so "01:15.50".
    return fmt::format("{:02d}:{:02d}.{:02d}", total / 6000, total / 100 % 60, total % 100);
}

std::string range(double inSeconds, double outSeconds) {
    return time(inSeconds) + " \u2192 " + time(outSeconds);
}

std::string title(const Subclip& subclip) {
    return subclip.label ? *subclip.label : "Subclip " + std::to_string(subclip.creationIndex);
}

}  // namespace dorvik::subclip_text
