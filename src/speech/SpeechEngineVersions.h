#pragma once
// What the two speech engines linked into this build report about themselves, for the log and the tests.
#include <string>

namespace dorvik {

struct SpeechEngineVersions {
    std::string whisper;            // whisper.cpp's release, "1.9.1"
    std::string whisperSystemInfo;  // the processor features ggml was built to use ("AVX2 = 1 | …")
    std::string onnxRuntime;        // the loaded ONNX Runtime's release, "1.29.0"

    static SpeechEngineVersions loaded();
};

}  // namespace dorvik
