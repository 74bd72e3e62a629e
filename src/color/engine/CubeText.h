#pragma once
// White space as `.cube` files and LUT names use it: blanks (tab and the Unicode space separators) and, between
// words, the vertical separators that can occur inside a line too. Line feeds and carriage returns end lines
// before these helpers see them.
#include <cstddef>
#include <string_view>

namespace dorvik::cube_text {

// Byte length of the white-space character at `p` (0 when there is none); `withBreaks` adds the vertical
// separators (vertical tab, form feed, next line, line and paragraph separators).
std::size_t whiteSpaceLength(const char* p, const char* end, bool withBreaks);

// The text without blanks at either end.
std::string_view trimBlanks(std::string_view s);

// The text without a leading UTF-8 byte-order mark.
std::string_view withoutByteOrderMark(std::string_view s);

// Calls `fn` with each non-empty word of the line, split at white space; stops when `fn` returns false.
template <typename Fn>
void forEachWord(std::string_view line, Fn&& fn) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        while (p < end) {
            const size_t n = whiteSpaceLength(p, end, true);
            if (n == 0) break;
            p += n;
        }
        const char* start = p;
        while (p < end && whiteSpaceLength(p, end, true) == 0) ++p;
        if (p > start && !fn(std::string_view(start, static_cast<size_t>(p - start)))) return;
    }
}

}  // namespace dorvik::cube_text
