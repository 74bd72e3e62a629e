/*
 * Compares the version text of the loaded ONNX Runtime with the expected series and throws when it
 * does not belong to it.
 */
#include "speech/OnnxRuntimeVersion.h"

#include "speech/DiarizationError.h"

#include <onnxruntime_c_api.h>

#include <algorithm>
#include <cctype>

namespace dorvik::onnx_runtime {

bool isExpectedVersion(std::string_view version) {
    // The added dot stops "1.290.0" from passing as series 1.29.
    const std::string prefix = std::string(expectedSeries) + ".";
    if (!version.starts_with(prefix)) {
        return false;
    }
    const std::string_view patch = version.substr(prefix.size());
    // The rest must be digits alone: "1.29.0" leaves "0" and passes, "1.29.0-rc1" and "1.29." do
    // not. The cast matters because isdigit is undefined for negative char values.
    return !patch.empty() && std::ranges::all_of(patch, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string loadedVersion() { return OrtGetApiBase()->GetVersionString(); }

void requireExpectedVersion(std::string_view loaded) {
    if (!isExpectedVersion(loaded)) {
        throw DiarizationError::modelLoadFailed("ONNX Runtime " + std::string(loaded) + " is installed, but " +
                                                "this application needs release " + std::string(expectedSeries) +
                                                ".");
    }
}

}  // namespace dorvik::onnx_runtime
