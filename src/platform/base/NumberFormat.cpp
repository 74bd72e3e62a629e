#include "platform/base/NumberFormat.h"

#include <cmath>
#include <fmt/format.h>

#include <algorithm>

namespace dorvik::numfmt {

std::string fixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    return fmt::format("{:.{}f}", value, decimals);
}

std::string shortest(double value) { return fmt::format("{}", value); }

std::string shortestWithFraction(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string text = shortest(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string integer(int64_t value) { return fmt::format("{}", value); }

namespace {

// Commas between the thousands of the digits that end at `digitsEnd`.
void groupThousands(std::string& text, std::size_t digitsEnd) {
    for (std::size_t at = digitsEnd; at > 3; at -= 3) text.insert(at - 3, 1, ',');
}

// `value` with at most `decimals` fraction digits, trailing zeros and a bare point dropped, thousands grouped.
std::string trimmedGrouped(double value, int decimals) {
    std::string text = fixed(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    groupThousands(text, std::min(text.find('.'), text.size()));
    return text;
}

}  // namespace

std::string grouped(uint64_t value) {
    std::string text = fmt::format("{}", value);
    groupThousands(text, text.size());
    return text;
}

std::string byteCount(uint64_t bytes) {
    if (bytes < 1000) return integer(int64_t(bytes)) + (bytes == 1 ? " byte" : " bytes");
    // Whole kilobytes while they stay below 1,000 once rounded; 999,500 bytes on read as "1 MB".
    if (bytes < 999'500) return trimmedGrouped(double(bytes) / 1e3, 0) + " KB";
    const double megabytes = double(bytes) / 1e6;
    if (megabytes < 999.95) return trimmedGrouped(megabytes, 1) + " MB";
    return trimmedGrouped(double(bytes) / 1e9, 2) + " GB";
}

}  // namespace dorvik::numfmt
