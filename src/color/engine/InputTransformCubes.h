#pragma once
// Camera-log to Rec.709 conversions and the colour cubes built from them. Every step runs in 32-bit floats
// so that a cube is the same on every machine.
#include "model/ColorInputTransform.h"

#include <array>
#include <vector>

namespace dorvik::input_transform {

using Rgb = std::array<float, 3>;

// One conversion per camera log format: the lattice coordinates in, Rec.709-encoded values out
// (negative results clamped to 0, no upper clamp).
Rgb sLog3ToRec709(float r, float g, float b);
Rgb sLog2ToRec709(float r, float g, float b);
Rgb vLogToRec709(float r, float g, float b);
Rgb cLog2ToRec709(float r, float g, float b);
Rgb cLog3ToRec709(float r, float g, float b);

// The ITU-R BT.709 opto-electronic transfer function.
float rec709Encode(float linear);

// Which conversion fills a cube; `identity` gives the lattice coordinates themselves.
enum class Conversion { identity, sLog3, sLog2, vLog, cLog2, cLog3 };

// size³ cells of red, green, blue, alpha 1.0; red varies fastest, then green, then blue.
std::vector<float> makeCubeData(Conversion conversion, int size);

Conversion conversionOf(ColorInputTransform transform);

}  // namespace dorvik::input_transform

namespace dorvik {

// The cube of an input transform; `none` gives the identity cube.
inline std::vector<float> makeTransformCubeData(ColorInputTransform transform, int size) {
    return input_transform::makeCubeData(input_transform::conversionOf(transform), size);
}

}  // namespace dorvik
