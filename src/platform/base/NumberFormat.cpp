#include "platform/base/NumberFormat.h"

#include <fmt/format.h>

namespace dorvik::numfmt {

std::string fixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    return fmt::format("{:.{}f}", value, decimals);
}

std::string shortest(double value) { return fmt::format("{}", value); }

std::string integer(int64_t value) { return fmt::format("{}", value); }

}  // namespace dorvik::numfmt
