/*
 * Draws random bytes from the kernel and writes them as version 4 UUID text, one identifier at a
 * time or, through UuidSource, from a block refilled once it is used up. Both ways share one
 * formatter, and a separate check accepts text by its shape alone.
 */
#include "platform/base/Uuid.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace dorvik {

namespace {

void fillRandom(uint8_t* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // getrandom may hand over fewer bytes than asked for, so the loop goes on from where it
        // stopped.
        const ssize_t n = getrandom(bytes + filled, size - filled, 0);
        if (n <= 0) throw std::runtime_error("No random bytes available for a new identifier.");
        filled += static_cast<std::size_t>(n);
    }
}

// Version 4 text of 16 random bytes.
std::string uuidText(const uint8_t* random) {
    std::array<uint8_t, 16> bytes{};
    std::copy(random, random + bytes.size(), bytes.begin());
    // Sets the version digit to 4 and the top two bits of byte 8 to 10: 0xFF becomes 0x4F here and
    // 0xBF there.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace

std::string newUuidString() {
    std::array<uint8_t, 16> bytes{};
    fillRandom(bytes.data(), bytes.size());
    return uuidText(bytes.data());
}

std::string UuidSource::next() {
    // used_ starts at the array's size, so the first call draws. The 4096 bytes serve 256
    // identifiers of 16 bytes, which brings used_ exactly to the end again.
    if (used_ == random_.size()) {
        fillRandom(random_.data(), random_.size());
        used_ = 0;
    }
    std::string text = uuidText(random_.data() + used_);
    used_ += 16;
    return text;
}

bool isUuidString(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace dorvik
