/*
 * Builds the stored record of a reframe and the edit that adds it to a project. The settings are
 * first turned into JSON, the record is made around them, and the edit then carries that record.
 * Nothing here keeps state, and the project changes only when the edit's function is run.
 */
#include "reframe/ReframeDerivative.h"

#include "model/Project.h"

namespace dorvik::reframe_derivative {

namespace {

JSONValue rect(const NormalizedRect& r) {
    return JSONObject{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

// An absent grade and a neutral one are recorded alike, as null, even when the neutral one was
// present in the input.
JSONValue grade(const std::optional<ColorAdjustment>& adjustment) {
    if (!adjustment || adjustment->isNeutral()) return nullptr;
    const ColorAdjustment& a = *adjustment;
    return JSONObject{
        {"enabled", a.enabled},
        {"inputTransform", std::string(toString(a.inputTransform))},
        {"lutId", a.lutId ? JSONValue(*a.lutId) : JSONValue(nullptr)},
        {"lutIntensity", a.lutIntensity},
        {"exposure", a.exposure},
        {"contrast", a.contrast},
        {"saturation", a.saturation},
        {"temperature", a.temperature},
        {"tint", a.tint},
    };
}

}  // namespace

JSONObject parameters(ReframeAspectPreset aspect, const ReframeExportService::Input& input) {
    JSONValue trim = nullptr;
    if (input.trimInSeconds && input.trimOutSeconds)
        trim = JSONObject{{"in", *input.trimInSeconds}, {"out", *input.trimOutSeconds}};
    // The size is taken from `input`, not worked out from `aspect`, so the two are recorded
    // independently.
    return JSONObject{
        {"aspectPreset", std::string(toString(aspect))},
        {"outputWidth", input.outputWidth},
        {"outputHeight", input.outputHeight},
        {"crop", rect(input.crop)},
        {"audioIncluded", input.includeAudio},
        {"endCrop", input.endCrop ? rect(*input.endCrop) : JSONValue(nullptr)},
        {"trim", std::move(trim)},
        {"manualRotationDegrees",
         input.manualRotationDegrees ? JSONValue(*input.manualRotationDegrees) : JSONValue(nullptr)},
        {"colorAdjustment", grade(input.colorAdjustment)},
    };
}

// The id and the creation time come from the caller, so the result depends on the arguments alone.
Derivative make(std::string id, std::string sourceVideoId, ReframeAspectPreset aspect,
                const ReframeExportService::Input& input, const std::filesystem::path& outputPath, Date createdAt) {
    return Derivative{std::move(id), std::move(sourceVideoId), DerivativeKind::reframe, outputPath.string(),
                      parameters(aspect, input), createdAt};
}

ProjectEdit<> record(Derivative derivative) {
    ProjectEdit<> edit;
    edit.undoable = true;
    // The function owns its copy of the derivative and copies it into the project instead of
    // moving it out, so a repeated run still has the full record to append. The date argument goes
    // unused because the record already has its creation time.
    edit.change = [derivative = std::move(derivative)](Project& p, ProjectEdit<>::Date) {
        p.derivatives.push_back(derivative);
    };
    return edit;
}

}  // namespace dorvik::reframe_derivative
