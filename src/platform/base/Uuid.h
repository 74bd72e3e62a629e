#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvik {

// A random (version 4) UUID as upper-case text, 8-4-4-4-12 hex digits.
std::string newUuidString();

// Many UUIDs from one draw of random bytes: for loops that make thousands, where a system call each costs
// more than the rest of the work.
class UuidSource {
public:
    std::string next();

private:
    std::array<uint8_t, 16 * 256> random_{};
    std::size_t used_ = random_.size();
};

// True for the 36-character 8-4-4-4-12 hex form (either case).
bool isUuidString(std::string_view text);

}  // namespace dorvik
