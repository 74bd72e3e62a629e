// A clip's transcript sidecar from the project's cache folder.
#include "model/TranscriptSidecar.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)dorvik::transcript_sidecar::decode(bytes, "/fuzz/C0001.json");
    } catch (const dorvik::TranscriptSidecarError&) {
    }
    return 0;
}
