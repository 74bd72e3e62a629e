#pragma once
// The ONNX Runtime release that the speaker-labelling engine is built against. The library is loaded from
// outside the binary (libonnxruntime.so.1), so the one found at run time may be another release, whose
// operators may behave differently or which may lack the API version these headers ask for.
#include <string>
#include <string_view>

namespace dorvik::onnx_runtime {

// Any patch release of this series is accepted.
inline constexpr std::string_view expectedSeries = "1.29";

// Whether `version` (as the library reports it, "1.29.0") is a release of the expected series.
bool isExpectedVersion(std::string_view version);

// The loaded library's own version string.
std::string loadedVersion();

// Throws DiarizationError (model load failed, naming both releases) unless `loaded` is of the expected series:
// speaker labels are then refused while transcripts go on.
void requireExpectedVersion(std::string_view loaded);

}  // namespace dorvik::onnx_runtime
