// A camera's JSON clip metadata beside a clip, matched against the clip's name as the import scan does.
#include "import/ImportScanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)dorvik::ImportScanner::sidecarContentMatches(bytes, dorvik::SidecarType::json, "C0003");
    return 0;
}
