#pragma once
// A 3D colour cube: size³ cells of red, green, blue, alpha as 32-bit floats, red varying fastest, then green,
// then blue. Input-transform cubes and parsed `.cube` files share this layout.
#include <array>
#include <cstddef>
#include <vector>

namespace dorvik {

struct ColorCube {
    int size = 0;
    std::vector<float> data;

    static constexpr size_t cellIndex(int size, int r, int g, int b) {
        return (static_cast<size_t>(b) * size + static_cast<size_t>(g)) * size + static_cast<size_t>(r);
    }

    // The cube sampled over the unit range with tetrahedral interpolation; inputs outside 0…1 take the
    // nearest face of the cube, so a cube is never extrapolated.
    std::array<double, 3> sample(double r, double g, double b) const;
};

}  // namespace dorvik
