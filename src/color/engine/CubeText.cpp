#include "color/engine/CubeText.h"

namespace dorvik::cube_text {

// Byte length of the white-space character at `p` (0 when there is none). Blanks are tab and the Unicode
// space separators; `withBreaks` adds the vertical separators that can occur inside a line.
size_t whiteSpaceLength(const char* p, const char* end, bool withBreaks) {
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == ' ' || c == '\t') return 1;
    if (c == '\v' || c == '\f') return withBreaks ? 1 : 0;
    if (c < 0xC2) return 0;
    const size_t left = static_cast<size_t>(end - p);
    const auto b1 = left > 1 ? static_cast<unsigned char>(p[1]) : 0;
    const auto b2 = left > 2 ? static_cast<unsigned char>(p[2]) : 0;
    if (c == 0xC2) {
        if (b1 == 0xA0) return 2;                // no-break space
        if (b1 == 0x85) return withBreaks ? 2 : 0;  // next line
        return 0;
    }
    if (c == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // ogham space mark
    if (c == 0xE2 && b1 == 0x80) {
        if (b2 >= 0x80 && b2 <= 0x8A) return 3;  // en quad … hair space
        if (b2 == 0xAF) return 3;                // narrow no-break space
        if (b2 == 0xA8 || b2 == 0xA9) return withBreaks ? 3 : 0;  // line and paragraph separators
        return 0;
    }
    if (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // medium mathematical space
    if (c == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // ideographic space
    return 0;
}

std::string_view trimBlanks(std::string_view s) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e) {
        const size_t n = whiteSpaceLength(b, e, false);
        if (n == 0) break;
        b += n;
    }
    // Walk back to the start of each trailing character; blanks are at most three bytes long.
    while (e > b) {
        size_t n = 0;
        for (size_t len = 1; len <= 3 && len <= static_cast<size_t>(e - b); ++len) {
            if (whiteSpaceLength(e - len, e, false) == len) {
                n = len;
                break;
            }
        }
        if (n == 0) break;
        e -= n;
    }
    return {b, static_cast<size_t>(e - b)};
}

std::string_view withoutByteOrderMark(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

}  // namespace dorvik::cube_text
