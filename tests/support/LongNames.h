#pragma once
// File names that take nearly all of the 255 bytes a name may hold, as a user may give them: letters, CJK characters
// of three bytes each, and characters of four bytes, none of which a name made from them may cut in two.
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvik::test {

inline constexpr std::string_view kCjkCharacter = "中";       // three bytes of UTF-8
inline constexpr std::string_view kFourByteCharacter = "𝄞";  // four bytes of UTF-8

// `unit`, `count` times over.
inline std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

}  // namespace dorvik::test
