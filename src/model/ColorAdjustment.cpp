#include "model/ColorAdjustment.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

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

std::size_t ColorAdjustment::hash() const {
    Hasher h;
    h.mix(enabled);
    h.mix(inputTransform);
    h.mix(lutId);
    h.mix(lutIntensity);
    h.mix(exposure);
    h.mix(contrast);
    h.mix(saturation);
    h.mix(temperature);
    h.mix(tint);
    h.mix(shadows);
    h.mix(midtones);
    h.mix(highlights);
    return h.result();
}

void ColorAdjustment::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("enabled", enabled);
    w.field("inputTransform", inputTransform);
    w.optionalField("lutId", lutId);
    w.field("lutIntensity", lutIntensity);
    w.field("exposure", exposure);
    w.field("contrast", contrast);
    w.field("saturation", saturation);
    w.field("temperature", temperature);
    w.field("tint", tint);
    w.optionalField("shadows", shadows);
    w.optionalField("midtones", midtones);
    w.optionalField("highlights", highlights);
    w.endObject();
}

ColorAdjustment ColorAdjustment::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    ColorAdjustment c;
    c.enabled = required<bool>(o, "enabled");
    c.inputTransform = required<ColorInputTransform>(o, "inputTransform");
    c.lutId = optional<std::string>(o, "lutId");
    c.lutIntensity = required<double>(o, "lutIntensity");
    c.exposure = required<double>(o, "exposure");
    c.contrast = required<double>(o, "contrast");
    c.saturation = required<double>(o, "saturation");
    c.temperature = required<double>(o, "temperature");
    c.tint = required<double>(o, "tint");
    c.shadows = optional<double>(o, "shadows");
    c.midtones = optional<double>(o, "midtones");
    c.highlights = optional<double>(o, "highlights");
    return c;
}

}  // namespace dorvik
