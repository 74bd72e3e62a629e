/*
 * Turns log-encoded camera colour into Rec.709 values in three steps: a per-channel decode to
 * linear light, a 3×3 matrix between primaries, then the Rec.709 curve. The single-colour
 * functions and makeCubeData share the decoders, matrices and toRec709, so a cell holds what the
 * matching function returns for its lattice point. Nothing here keeps state; results depend on the
 * arguments alone.
 */
#include "color/engine/InputTransformCubes.h"

#include <cmath>

namespace dorvik::input_transform {
namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// Each row makes one output channel and sums to 1, so greys stay grey at the same level. The
// negative entries can push a saturated colour below zero, which toRec709 clamps.
constexpr Matrix sGamut3CineToRec709{{
    {1.6269f, -0.3972f, -0.2297f},
    {-0.0457f, 1.0961f, -0.0504f},
    {-0.0086f, -0.0119f, 1.0205f},
}};
constexpr Matrix vGamutToRec709{{
    {1.7053f, -0.6217f, -0.0832f},
    {-0.1295f, 1.1473f, -0.0177f},
    {-0.0083f, -0.0151f, 1.0234f},
}};
constexpr Matrix cinemaGamutToRec709{{
    {1.86348f, -0.47873f, -0.38475f},
    {-0.09222f, 1.1356f, -0.04338f},
    {-0.0028f, -0.0093f, 1.0121f},
}};

float exp10f(float x) { return std::pow(10.0f, x); }

// The two pieces meet at code value 171.2103, where both give 0.01125. Code 420 makes the exponent
// 0 and decodes to 0.19 − 0.01 = 0.18; code 95 decodes to 0.
float sLog3Decode(float x) {
    const float v = 1023.0f * x;
    if (v >= 171.2103f) return exp10f((v - 420.0f) / 261.5f) * 0.19f - 0.01f;
    return (v - 95.0f) * 0.01125f / 76.2103f;
}

float sLog2Decode(float x) {
    const float y = (1023.0f * x - 64.0f) / 876.0f;
    if (y < 0.030001223f) return (y - 0.030001223f) / 3.5379562f;
    return (exp10f((y - 0.616596f - 0.03f) / 0.432699f) - 0.037584f) / 0.9f;
}

// Both pieces give about 0.01 at 0.181. An input of 0.125 decodes to 0, and lower ones go
// negative.
float vLogDecode(float x) {
    if (x < 0.181f) return (x - 0.125f) / 5.6f;
    return exp10f((x - 0.598206f) / 0.241514f) - 0.00873f;
}

// The curve is mirrored around c, where it is 0: inputs equally far above and below c decode to
// the same amount with opposite signs.
float canonLogDecode(float x, float c, float slope, float scale) {
    if (x < c) return -(exp10f((c - x) / slope) - 1.0f) / scale;
    return (exp10f((x - c) / slope) - 1.0f) / scale;
}

float cLog2Decode(float x) { return canonLogDecode(x, 0.092864126f, 0.24136077f, 87.09937f); }
float cLog3Decode(float x) { return canonLogDecode(x, 0.09746547f, 0.36726844f, 14.98325f); }

// Matrix into Rec.709 primaries, clamp below (not-a-number too), then the Rec.709 curve.
Rgb toRec709(float r, float g, float b, const Matrix& m) {
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        const float v = m[i][0] * r + m[i][1] * g + m[i][2] * b;
        out[i] = rec709Encode(v > 0.0f ? v : 0.0f);
    }
    return out;
}

}  // namespace

float rec709Encode(float linear) {
    // Both pieces give about 0.081 at 0.018, and linear 0.18 becomes about 0.409. Negative input
    // takes the straight piece, so pow never gets a negative base.
    return linear < 0.018f ? 4.5f * linear : 1.099f * std::pow(linear, 0.45f) - 0.099f;
}

Rgb sLog3ToRec709(float r, float g, float b) {
    return toRec709(sLog3Decode(r), sLog3Decode(g), sLog3Decode(b), sGamut3CineToRec709);
}
Rgb sLog2ToRec709(float r, float g, float b) {
    return toRec709(sLog2Decode(r), sLog2Decode(g), sLog2Decode(b), sGamut3CineToRec709);
}
Rgb vLogToRec709(float r, float g, float b) {
    return toRec709(vLogDecode(r), vLogDecode(g), vLogDecode(b), vGamutToRec709);
}
Rgb cLog2ToRec709(float r, float g, float b) {
    return toRec709(cLog2Decode(r), cLog2Decode(g), cLog2Decode(b), cinemaGamutToRec709);
}
Rgb cLog3ToRec709(float r, float g, float b) {
    return toRec709(cLog3Decode(r), cLog3Decode(g), cLog3Decode(b), cinemaGamutToRec709);
}

Conversion conversionOf(ColorInputTransform transform) {
    switch (transform) {
        case ColorInputTransform::none: return Conversion::identity;
        case ColorInputTransform::sonySLog3SGamut3CineToRec709: return Conversion::sLog3;
        case ColorInputTransform::sonySLog2ToRec709: return Conversion::sLog2;
        case ColorInputTransform::panasonicVLogVGamutToRec709: return Conversion::vLog;
        case ColorInputTransform::canonCLog2ToRec709: return Conversion::cLog2;
        case ColorInputTransform::canonCLog3ToRec709: return Conversion::cLog3;
    }
    return Conversion::identity;
}

std::vector<float> makeCubeData(Conversion conversion, int size) {
    // Decoding is per channel, so each lattice coordinate is decoded once and the cells only mix.
    float (*decode)(float) = nullptr;
    // Set together with decode or not at all; both null means identity, and the cells then skip
    // the matrix and the curve.
    const Matrix* matrix = nullptr;
    switch (conversion) {
        case Conversion::identity: break;
        case Conversion::sLog3: decode = sLog3Decode, matrix = &sGamut3CineToRec709; break;
        case Conversion::sLog2: decode = sLog2Decode, matrix = &sGamut3CineToRec709; break;
        case Conversion::vLog: decode = vLogDecode, matrix = &vGamutToRec709; break;
        case Conversion::cLog2: decode = cLog2Decode, matrix = &cinemaGamutToRec709; break;
        case Conversion::cLog3: decode = cLog3Decode, matrix = &cinemaGamutToRec709; break;
    }
    std::vector<float> lattice(static_cast<size_t>(size)), decoded(static_cast<size_t>(size));
    for (int k = 0; k < size; ++k) {
        // Needs a size of at least 2, since size − 1 is the divisor. The last coordinate is
        // exactly 1.
        lattice[k] = static_cast<float>(k) / static_cast<float>(size - 1);
        decoded[k] = decode ? decode(lattice[k]) : lattice[k];
    }
    // The first factor is cast so that the whole product is computed as size_t, not int. Size 33
    // gives 33³ × 4 = 143748 floats.
    std::vector<float> data(static_cast<size_t>(size) * size * size * 4, 0.0f);
    float* cell = data.data();
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r, cell += 4) {
                if (matrix) {
                    const Rgb out = toRec709(decoded[r], decoded[g], decoded[b], *matrix);
                    cell[0] = out[0], cell[1] = out[1], cell[2] = out[2];
                } else {
                    cell[0] = lattice[r], cell[1] = lattice[g], cell[2] = lattice[b];
                }
                cell[3] = 1.0f;
            }
    return data;
}

}  // namespace dorvik::input_transform
