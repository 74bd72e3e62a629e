#include "model/JsonPreScan.h"

namespace dorvik {

namespace {

// Walks the bytes outside strings, calling `onByte` for each; stops early when it returns true.
template <class F>
bool scanOutsideStrings(std::string_view bytes, F onByte) noexcept {
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (onByte(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool jsonNestingDepthExceeds(std::string_view bytes, std::size_t limit) noexcept {
    std::size_t depth = 0;
    return scanOutsideStrings(bytes, [&](char c) {
        if (c == '[' || c == '{') return ++depth > limit;
        if ((c == ']' || c == '}') && depth > 0) --depth;
        return false;
    });
}

bool jsonTokenCountExceeds(std::string_view bytes, std::size_t limit) noexcept {
    std::size_t count = 0;
    return scanOutsideStrings(bytes, [&](char c) { return (c == ',' || c == '[' || c == '{') && ++count > limit; });
}

}  // namespace dorvik
