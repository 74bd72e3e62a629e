// The model manifest data that scripts/generate-model-manifests.py writes.
#include "model/JsonError.h"
#include "speech/ModelManifestReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Input that cannot be read may end in either of these errors, and both count as a normal
    // result; another exception type would escape and stop the fuzzer.
    try {
        (void)dorvik::ModelManifestReader::read(bytes);
    } catch (const dorvik::ModelManifestReader::ReadError&) {
    } catch (const dorvik::JsonDecodeError&) {
    }
    return 0;
}
