// A model hub's repository listing, as the listing guard validates it before pinning.
#include "speech/HubFilenameGuard.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        dorvik::HubFilenameGuard::validateListing(bytes);
    } catch (const dorvik::HubFilenameGuardError&) {
    }
    return 0;
}
