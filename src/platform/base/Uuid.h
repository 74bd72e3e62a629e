#pragma once
#include <string>
#include <string_view>

namespace dorvik {

// A random (version 4) UUID as upper-case text, 8-4-4-4-12 hex digits.
std::string newUuidString();

// True for the 36-character 8-4-4-4-12 hex form (either case).
bool isUuidString(std::string_view text);

}  // namespace dorvik
