#include "color/engine/ColorPreset.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {
namespace {

ColorPreset builtIn(const char* id, const char* name, ColorInputTransform transform, double contrast = 0,
                    double saturation = 0, double temperature = 0) {
    ColorPreset p;
    p.id = id;
    p.name = name;
    p.adjustment.enabled = true;
    p.adjustment.inputTransform = transform;
    p.adjustment.lutIntensity = 1.0;
    p.adjustment.contrast = contrast;
    p.adjustment.saturation = saturation;
    p.adjustment.temperature = temperature;
    p.createdAt = Date{};
    return p;
}

}  // namespace

std::vector<ColorPreset> ColorPreset::builtIns() {
    using T = ColorInputTransform;
    return {
        builtIn("builtin.neutral", "Neutral", T::none),
        builtIn("builtin.bw", "B&W", T::none, 0, -1.0),
        builtIn("builtin.warm", "Warm", T::none, 0.05, 0.05, 0.2),
        builtIn("builtin.cool", "Cool", T::none, 0.05, 0.05, -0.2),
        builtIn("builtin.punchy", "Punchy", T::none, 0.2, 0.15),
        builtIn("builtin.slog3-normalize", "Sony S-Log3 Normalize", T::sonySLog3SGamut3CineToRec709),
        builtIn("builtin.slog2-normalize", "Sony S-Log2 Normalize", T::sonySLog2ToRec709),
        builtIn("builtin.vlog-normalize", "Panasonic V-Log Normalize", T::panasonicVLogVGamutToRec709),
        builtIn("builtin.clog2-normalize", "Canon C-Log2 Normalize", T::canonCLog2ToRec709),
        builtIn("builtin.clog3-normalize", "Canon C-Log3 Normalize", T::canonCLog3ToRec709),
    };
}

}  // namespace dorvik
