// The recent-projects registry file, decoded as its mirror file reads it and put in the order the home
// screen lists it.
#include "model/JsonRead.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectSummary.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto summaries = dorvik::decodeJsonText<std::vector<dorvik::ProjectSummary>>(bytes);
        dorvik::sortRecentProjectsNewestFirst(summaries);
    } catch (const std::exception&) {
    }
    return 0;
}
