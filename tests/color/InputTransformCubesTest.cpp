/*
 * Compares generated 33-point cubes with tabulated values for five camera log conversions, and
 * checks the cell layout with an identity cube whose values reveal their own position. One test
 * also ties the cube to the per-colour function, so both ways of converting a colour must agree
 * bit for bit.
 */
#include "color/engine/InputTransformCubes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::input_transform;

namespace {

std::array<float, 3> cellAt(const std::vector<float>& data, int r, int g, int b) {
    // Red varies fastest and blue slowest, with four floats per cell: (0, 1, 0) starts at float
    // 132, which is byte 528.
    const size_t i = ((static_cast<size_t>(b) * 33 + g) * 33 + r) * 4;
    return {data[i], data[i + 1], data[i + 2]};
}

}  // namespace

// Reference cells of each 33-cube at lattice indices (0,0,0), (16,16,16), (32,32,32) and (32,0,0).
TEST(InputTransformCubes, CellsMatchTheReferenceValues) {
    struct Case {
        const char* name;
        Conversion conversion;
        std::array<float, 3> mid, top, red;
    };
    const Case cases[] = {
        {"S-Log3", Conversion::sLog3, {0.6410f, 0.6410f, 0.6410f}, {5.5771f, 5.5771f, 5.5771f}, {6.9673f, 0, 0}},
        {"S-Log2", Conversion::sLog2, {0.7039f, 0.7039f, 0.7039f}, {3.2660f, 3.2660f, 3.2660f}, {4.0916f, 0, 0}},
        {"V-Log", Conversion::vLog, {0.6150f, 0.6149f, 0.6149f}, {6.0624f, 6.0616f, 6.0613f}, {7.7344f, 0, 0}},
        {"Canon Log 2", Conversion::cLog2, {0.7385f, 0.7385f, 0.7385f}, {7.1328f, 7.1328f, 7.1328f}, {9.4711f, 0, 0}},
        {"Canon Log 3", Conversion::cLog3, {0.8757f, 0.8757f, 0.8757f}, {4.0423f, 4.0423f, 4.0423f}, {5.3844f, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto data = makeCubeData(c.conversion, 33);
        // 33³ is 35937 cells, each of four 4-byte floats.
        ASSERT_EQ(data.size() * sizeof(float), 574992u);
        const auto expect = [&](std::array<float, 3> got, std::array<float, 3> want, const char* where) {
            // The table has four decimals, so rounding alone accounts for up to 5e-5; the small
            // remainder allows for float error.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 5.1e-5) << c.name << " " << where << " " << i;
        };
        expect(cellAt(data, 0, 0, 0), {0, 0, 0}, "black");
        expect(cellAt(data, 16, 16, 16), c.mid, "mid");
        expect(cellAt(data, 32, 32, 32), c.top, "top");
        expect(cellAt(data, 32, 0, 0), c.red, "red");
        // Negative results after the matrix are exactly zero.
        EXPECT_EQ(cellAt(data, 32, 0, 0)[1], 0.0f) << c.name;
        for (size_t i = 3; i < data.size(); i += 4) ASSERT_EQ(data[i], 1.0f);
    }
}

TEST(InputTransformCubes, LayoutAndIdentity) {
    const auto identity = makeCubeData(Conversion::identity, 33);
    EXPECT_EQ(cellAt(identity, 1, 0, 0), (std::array<float, 3>{1.0f / 32, 0, 0}));  // byte 16
    EXPECT_EQ(cellAt(identity, 0, 1, 0), (std::array<float, 3>{0, 1.0f / 32, 0}));  // byte 16 × 33
    // Exact comparison works because fractions over 32 have an exact binary form.
    EXPECT_EQ(cellAt(identity, 5, 7, 9), (std::array<float, 3>{5.0f / 32, 7.0f / 32, 9.0f / 32}));
    // The cube fills cell by cell exactly as the per-colour conversion does.
    const auto slog3 = makeCubeData(Conversion::sLog3, 33);
    const auto direct = sLog3ToRec709(3.0f / 32, 20.0f / 32, 31.0f / 32);
    EXPECT_EQ(cellAt(slog3, 3, 20, 31), direct);
}

TEST(InputTransformCubes, SLog3MiddleGrey) {
    // Code value 0.41055 is scene grey (linear 0.18), which the Rec.709 curve puts near 0.409.
    const auto grey = sLog3ToRec709(0.41055f, 0.41055f, 0.41055f);
    // This goes through log decoding, matrix and display curve, while the next check takes the
    // curve alone. If just this one fails, look before the curve.
    EXPECT_NEAR(grey[0], 0.409, 2e-3);
    EXPECT_NEAR(rec709Encode(0.18f), 0.409, 1e-3);
}
