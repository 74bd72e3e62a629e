#pragma once
// A clip's colour grade: on/off switch, input transform, optional LUT with its strength, five sliders and
// three optional tone values. Coded as a JSON object whose keys are the field names in declaration order;
// the optional fields are left out when absent.
#include "model/ColorInputTransform.h"
#include "model/DescribedRecord.h"

#include <cstddef>
#include <optional>
#include <string>

namespace dorvik {

struct ColorAdjustment {
    bool enabled = false;
    ColorInputTransform inputTransform = ColorInputTransform::none;
    std::optional<std::string> lutId;  // a LUTReference id; present (even empty) means a LUT is applied
    double lutIntensity = 1;           // 0 = not at all, 1 = fully
    double exposure = 0;               // stops
    double contrast = 0;               // factor 1 + contrast
    double saturation = 0;             // factor 1 + saturation
    double temperature = 0;
    double tint = 0;
    std::optional<double> shadows;     // tone curve at a quarter of its range
    std::optional<double> midtones;    // at half
    std::optional<double> highlights;  // at three quarters

    // The grade the colour workspace starts from for a clip without one: disabled, everything neutral,
    // intensity 1. (The member initialisers above are the same values.)
    static ColorAdjustment defaultGrade() { return {}; }

    // True when applying the grade changes nothing. A disabled grade never does; lutIntensity is not
    // tested; a NaN in a tested number makes the grade not neutral.
    bool isNeutral() const;

    // Numeric equality for the numbers (0.0 == -0.0, NaN equals nothing).
    friend bool operator==(const ColorAdjustment&, const ColorAdjustment&) = default;
};

BOOST_DESCRIBE_STRUCT(ColorAdjustment, (),
                      (enabled, inputTransform, lutId, lutIntensity, exposure, contrast, saturation, temperature, tint,
                       shadows, midtones, highlights))

}  // namespace dorvik
