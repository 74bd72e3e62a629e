/*
 * Asks the engine libraries themselves at run time; the values fill the struct by position.
 */
#include "speech/SpeechEngineVersions.h"

#include "speech/OnnxRuntimeVersion.h"

#include <whisper.h>

namespace dorvik {

SpeechEngineVersions SpeechEngineVersions::loaded() {
    return {whisper_version(), whisper_print_system_info(), onnx_runtime::loadedVersion()};
}

}  // namespace dorvik
