#include "model/ColorAdjustment.h"

namespace dorvik {

namespace {

bool isZeroOrAbsent(const std::optional<double>& v) {
    return !v || *v == 0.0;
}

}  // namespace

bool ColorAdjustment::isNeutral() const {
    if (!enabled) return true;
    return inputTransform == ColorInputTransform::none && !lutId && exposure == 0.0 && contrast == 0.0 &&
           saturation == 0.0 && temperature == 0.0 && tint == 0.0 && isZeroOrAbsent(shadows) &&
           isZeroOrAbsent(midtones) && isZeroOrAbsent(highlights);
}

}  // namespace dorvik
