// A .cube file, as a LUT import and the render service read it.
#include "color/engine/CubeLUTParser.h"
#include "color/engine/CubeText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)dorvik::CubeLUTParser::parse(dorvik::cube_text::withoutByteOrderMark(bytes));
    } catch (const dorvik::CubeLUTParser::ParseError&) {
    }
    return 0;
}
