#pragma once
// The grade the colour benchmarks apply: a look LUT as `.cube` text and a full grade that uses it (a camera-log
// transform, the LUT at 80 % and every slider).
#include "model/ColorAdjustment.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace bench {

// A look with cross-talk, a contrast curve and a warm shift, written as a 33³ `.cube` text.
inline std::string lookCube() {
    std::ostringstream text;
    text << "TITLE \"bench look\"\nLUT_3D_SIZE 33\n";
    text.precision(6);
    text << std::fixed;
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                const double x[3] = {r / 32.0, g / 32.0, b / 32.0};
                double y[3] = {0.9 * x[0] + 0.1 * x[1] + 0.03, 0.05 * x[0] + 0.9 * x[1] + 0.05 * x[2],
                               0.1 * x[1] + 0.8 * x[2]};
                for (double& v : y) v = std::clamp(v * v * (3 - 2 * v) * 0.8 + v * 0.2, 0.0, 1.0);
                text << y[0] << ' ' << y[1] << ' ' << y[2] << '\n';
            }
    return text.str();
}

// S-Log3 transform, the LUT `lutId` at 80 %, and every slider.
inline dorvik::ColorAdjustment fullGrade(const std::string& lutId) {
    dorvik::ColorAdjustment full;
    full.enabled = true;
    full.inputTransform = dorvik::ColorInputTransform::sonySLog3SGamut3CineToRec709;
    full.lutId = lutId;
    full.lutIntensity = 0.8;
    full.exposure = 0.3;
    full.temperature = 0.2;
    full.tint = -0.1;
    full.shadows = 0.1;
    full.midtones = -0.05;
    full.highlights = 0.1;
    full.saturation = 0.15;
    full.contrast = 0.1;
    return full;
}

}  // namespace bench
