#include "color/engine/ColorCube.h"

#include <algorithm>
#include <cmath>

namespace dorvik {
namespace {

struct Axis {
    int index;
    double fraction;
};

Axis locate(double v, int size) {
    if (!(v > 0.0)) return {0, 0.0};  // also not-a-number
    const double scaled = std::min(v, 1.0) * (size - 1);
    const int index = std::min(static_cast<int>(scaled), size - 2);
    return {index, scaled - index};
}

}  // namespace

std::array<double, 3> ColorCube::sample(double r, double g, double b) const {
    const Axis ar = locate(r, size), ag = locate(g, size), ab = locate(b, size);
    const size_t strides[3] = {1, static_cast<size_t>(size), static_cast<size_t>(size) * size};
    const double f[3] = {ar.fraction, ag.fraction, ab.fraction};
    // Walk from the base corner to the far corner along the axes in order of falling fraction.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    size_t cell = cellIndex(size, ar.index, ag.index, ab.index);
    std::array<double, 3> out{};
    double previous = 1.0;
    for (int step = 0; step <= 3; ++step) {
        const double next = step < 3 ? f[order[step]] : 0.0;
        const double weight = previous - next;
        for (int c = 0; c < 3; ++c) out[c] += weight * data[cell * 4 + c];
        if (step < 3) cell += strides[order[step]];
        previous = next;
    }
    return out;
}

}  // namespace dorvik
