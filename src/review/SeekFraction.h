#pragma once
// Where along a scrubbing strip the pointer is, as a fraction of the strip's width.
#include <algorithm>

namespace dorvik {

// x / width limited to 0 … 1. Before layout (a width of 1 or less) x itself is taken as the fraction.
inline double seekFraction(double x, double width) {
    const double f = x / std::max(width, 1.0);
    return std::max(std::min(f, 1.0), 0.0);
}

}  // namespace dorvik
