/*
 * Turns `.cube` text into a flat array of RGBA floats in one pass over the lines, then judges the
 * whole. Each line is trimmed and matched against the known keywords; what matches none must be a
 * colour entry. Headers and entries may come in either order, because size, dimensionality and
 * entry count are only gathered in the loop and checked after it. The helpers report a bad word by
 * returning false, and `parse` decides whether that is ignored or thrown as a `ParseError`.
 */
#include "color/engine/CubeLUTParser.h"

#include "color/engine/CubeText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace dorvik {
namespace {

using cube_text::forEachWord;
using cube_text::trimBlanks;

// Keeps '.' as the decimal point whatever locale the process has set. Created once on first use
// and kept for the life of the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// A word that reads completely as a float: decimal or hexadecimal, optional sign and exponent,
// infinities and not-a-number included (the caller tests finiteness).
bool readFloat(std::string_view word, float& out) {
    const char* first = word.data();
    const char* last = first + word.size();
    // `from_chars` takes neither a leading '+' nor a 0x prefix, so those words skip it. The word
    // must not be empty; `forEachWord` passes none that are.
    const bool plainDecimal = word[0] != '+' && !(word.size() > 2 && (word[1] == 'x' || word[1] == 'X')) &&
                              !(word.size() > 3 && (word[2] == 'x' || word[2] == 'X'));
    if (plainDecimal) {
        const auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
        // A number out of range is still consumed whole, so it falls through to `strtof_l`: "1e60"
        // becomes infinity, while "1e-60" becomes zero and is accepted.
        if (ptr != last) return false;
        if (ec == std::errc()) return true;
    }
    // Signs, hexadecimal and out-of-range values take the C library's reading.
    const std::string copy(word);
    char* end = nullptr;
    out = strtof_l(copy.c_str(), &end, cLocale());
    return end == copy.c_str() + copy.size();
}

// The first three numbers of the line when there are at least three and they are finite.
bool readTriple(std::string_view line, std::array<float, 3>& triple) {
    // Words that are not numbers are passed over without failing, which lets a DOMAIN line be read
    // with its keyword still in front. Reading stops at the third number, so later words are
    // ignored.
    int count = 0;
    forEachWord(line, [&](std::string_view word) {
        float value;
        if (readFloat(word, value)) triple[count++] = value;
        return count < 3;
    });
    // The count is tested first because `triple` is not fully set when fewer than three numbers
    // were found.
    return count == 3 && std::isfinite(triple[0]) && std::isfinite(triple[1]) && std::isfinite(triple[2]);
}

// One optional sign, then digits only; anything else (a second sign, a fraction, an exponent) is no integer.
bool readInteger(std::string_view word, int64_t& out) {
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '+' || negative)) word.remove_prefix(1);
    if (word.empty()) return false;
    for (const char c : word)
        if (c < '0' || c > '9') return false;
    uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), magnitude);
    if (ec != std::errc() || ptr != word.data() + word.size()) return false;
    constexpr uint64_t largest = uint64_t(std::numeric_limits<int64_t>::max());
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted and its positive counterpart is not.
    if (magnitude > largest + (negative ? 1 : 0)) return false;
    // Negated while unsigned, because negating the lowest value as a signed integer would
    // overflow.
    out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

// Only the line is folded to upper case, so `keyword` must be given in capitals. This is a prefix
// test: what follows the keyword is not looked at.
bool startsWithKeyword(std::string_view line, std::string_view keyword) {
    if (line.size() < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

std::string str(int64_t v) { return std::to_string(v); }

}  // namespace

CubeLUTParser::ParseError::ParseError(Kind kind, const std::string& description)
    : KindedError(kind, description) {}

CubeLUTParser::ParseError CubeLUTParser::ParseError::unsupportedSize(int64_t size) {
    ParseError e(Kind::unsupportedSize,
                 "Unsupported LUT size " + str(size) + "\u00B3. Supported sizes are 17, 33, 65.");
    e.size_ = size;
    return e;
}

CubeLUTParser::ParseError CubeLUTParser::ParseError::invalidEntry(int64_t line, std::string raw) {
    ParseError e(Kind::invalidEntry, "Could not parse RGB entry on line " + str(line) + ": '" + raw + "'.");
    e.line_ = line;
    // Moved only after the description above has been built from it.
    e.raw_ = std::move(raw);
    return e;
}

CubeLUTParser::ParseError CubeLUTParser::ParseError::wrongEntryCount(int64_t expected, int64_t got) {
    ParseError e(Kind::wrongEntryCount, "Expected " + str(expected) + " entries (N\u00B3 for declared size); got " +
                                            str(got) + ".");
    e.expected_ = expected;
    e.got_ = got;
    return e;
}

CubeLUTParser::ParseError CubeLUTParser::ParseError::tooLarge(int64_t size) {
    ParseError e(Kind::tooLarge, "LUT cube size " + str(size) + "\u00B3 exceeds the per-file limit.");
    e.size_ = size;
    return e;
}

CubeLUTParser::ParseError CubeLUTParser::ParseError::unsupportedOneDimensional() {
    return {Kind::unsupportedOneDimensional, "1D `.cube` LUTs are not supported. Please use a 3D LUT."};
}

CubeLUTParser::ParseError CubeLUTParser::ParseError::missingSize() {
    return {Kind::missingSize, "Missing LUT_3D_SIZE header \u2014 file is not a recognized `.cube` LUT."};
}

CubeLUTParser::ParseResult CubeLUTParser::parse(std::string_view text) {
    constexpr int64_t largestSize = 65;
    constexpr size_t largestCellCount = largestSize * largestSize * largestSize;

    ParseResult result;
    bool haveSize = false;
    int64_t size = 0;
    bool oneDimensional = false;
    // Entries past the largest cube can only end in an error, so they are counted, not kept.
    int64_t entryCount = 0;

    const char* p = text.data();
    const char* end = p + text.size();
    int64_t lineNumber = 0;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
        const std::string_view raw(p, static_cast<size_t>(lineEnd - p));
        p = lineEnd;
        // CR LF counts as one line end, and a lone CR or LF as one each, which keeps reported line
        // numbers right for each style.
        if (p < end) p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        ++lineNumber;

        const std::string_view line = trimBlanks(raw);
        if (line.empty() || line[0] == '#') continue;
        if (startsWithKeyword(line, "TITLE")) continue;
        if (startsWithKeyword(line, "LUT_1D_SIZE")) {
            // Only noted here, so a malformed entry anywhere in the text is reported ahead of the
            // 1D error.
            oneDimensional = true;
            continue;
        }
        if (startsWithKeyword(line, "LUT_3D_SIZE")) {
            int index = 0;
            forEachWord(line, [&](std::string_view word) {
                // Word 0 is the keyword and word 1 the size. An unreadable size such as "33.0"
                // changes nothing, so without another valid header the parse ends in
                // `missingSize`. A later valid header replaces an earlier one.
                if (index++ == 1) {
                    int64_t value;
                    if (readInteger(word, value)) {
                        size = value;
                        haveSize = true;
                    }
                    return false;
                }
                return true;
            });
            continue;
        }
        const bool isMin = startsWithKeyword(line, "DOMAIN_MIN");
        if (isMin || startsWithKeyword(line, "DOMAIN_MAX")) {
            std::array<float, 3> triple;
            // A domain line without three finite numbers is ignored and leaves the earlier values,
            // at first 0 and 1, in place.
            if (readTriple(line, triple)) (isMin ? result.domainMin : result.domainMax) = triple;
            continue;
        }
        std::array<float, 3> triple;
        // An unknown keyword without three numbers also ends here. The untrimmed line goes into
        // the error.
        if (!readTriple(line, triple)) throw ParseError::invalidEntry(lineNumber, std::string(raw));
        if (static_cast<size_t>(entryCount) < largestCellCount)
            result.data.insert(result.data.end(), {triple[0], triple[1], triple[2], 1.0f});
        ++entryCount;
    }

    if (oneDimensional) throw ParseError::unsupportedOneDimensional();
    if (!haveSize) throw ParseError::missingSize();
    // Tested before the list of supported sizes, so 66 gives `tooLarge` while 64 or -1 gives
    // `unsupportedSize`.
    if (size > largestSize) throw ParseError::tooLarge(size);
    if (std::find(supportedSizes.begin(), supportedSizes.end(), size) == supportedSizes.end())
        throw ParseError::unsupportedSize(size);
    // Cannot overflow, since size is 17, 33 or 65 by now. For 33 it is 35937 entries, which is
    // 143748 floats in `data`.
    const int64_t expected = size * size * size;
    if (entryCount != expected) throw ParseError::wrongEntryCount(expected, entryCount);
    result.size = static_cast<int>(size);
    return result;
}

}  // namespace dorvik
