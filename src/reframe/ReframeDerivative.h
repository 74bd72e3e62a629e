#pragma once
// The project's record of a finished reframe: a `reframe` derivative whose parameters always hold the same nine
// keys ("aspectPreset", "outputWidth", "outputHeight", "crop", "audioIncluded", "endCrop", "trim",
// "manualRotationDegrees", "colorAdjustment"), a setting that does not apply stored as null; and the edit that
// appends it to the project.
#include "model/Derivative.h"
#include "reframe/ReframeAspectPreset.h"
#include "reframe/ReframeExportService.h"
#include "store/ProjectEdit.h"

#include <filesystem>
#include <string>

namespace dorvik::reframe_derivative {

// The parameters of a render of `input` at `aspect`. "trim" is {"in", "out"} only when both trim values are set;
// "colorAdjustment" is null for an absent or neutral grade, else its nine recorded keys (the tone curve is not
// among them).
JSONObject parameters(ReframeAspectPreset aspect, const ReframeExportService::Input& input);

// The derivative of the clip `sourceVideoId` for the file the render wrote at `outputPath`.
Derivative make(std::string id, std::string sourceVideoId, ReframeAspectPreset aspect,
                const ReframeExportService::Input& input, const std::filesystem::path& outputPath, Date createdAt);

// Appends the derivative; undoable.
ProjectEdit<> record(Derivative derivative);

}  // namespace dorvik::reframe_derivative
