// The user's colour presets as stored in the preferences: a JSON array of presets.
#include "color/engine/ColorPreset.h"
#include "model/JsonRead.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)dorvik::decodeJsonText<std::vector<dorvik::ColorPreset>>(bytes);
    } catch (const std::exception&) {
    }
    return 0;
}
