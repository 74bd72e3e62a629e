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

// The stored keys, in the order they are written and read.
constexpr std::array<std::string_view, 12> colorAdjustmentKeys{
    "enabled", "inputTransform", "lutId", "lutIntensity", "exposure", "contrast", "saturation", "temperature", "tint",
    "shadows", "midtones", "highlights"};

ColorAdjustment ColorAdjustment::fromJson(const boost::json::value& v) {
    using namespace json;
    Fields f(asObject(v), colorAdjustmentKeys);
    ColorAdjustment c;
    c.enabled = f.required<bool>("enabled");
    c.inputTransform = f.required<ColorInputTransform>("inputTransform");
    c.lutId = f.optional<std::string>("lutId");
    c.lutIntensity = f.required<double>("lutIntensity");
    c.exposure = f.required<double>("exposure");
    c.contrast = f.required<double>("contrast");
    c.saturation = f.required<double>("saturation");
    c.temperature = f.required<double>("temperature");
    c.tint = f.required<double>("tint");
    c.shadows = f.optional<double>("shadows");
    c.midtones = f.optional<double>("midtones");
    c.highlights = f.optional<double>("highlights");
    return c;
}

}  // namespace dorvik
