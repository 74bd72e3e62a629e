#pragma once
// Reads the text of a `.cube` 3D look-up table. Pure and reentrant: text in, cube or error out.
#include "platform/base/KindedError.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

class CubeLUTParser {
public:
    struct ParseResult {
        int size = 0;
        // size³ cells of red, green, blue, alpha (1.0) as 32-bit floats, in the file's order:
        // red varies fastest, then green, then blue.
        std::vector<float> data;
        // Returned as declared; the cells are never rescaled by them.
        std::array<float, 3> domainMin{0.0f, 0.0f, 0.0f};
        std::array<float, 3> domainMax{1.0f, 1.0f, 1.0f};
    };

    enum class ParseErrorKind { unsupportedSize, invalidEntry, wrongEntryCount, tooLarge, unsupportedOneDimensional, missingSize };

    class ParseError : public KindedError<ParseErrorKind> {
    public:
        static ParseError unsupportedSize(int64_t size);
        static ParseError invalidEntry(int64_t line, std::string raw);
        static ParseError wrongEntryCount(int64_t expected, int64_t got);
        static ParseError tooLarge(int64_t size);
        static ParseError unsupportedOneDimensional();
        static ParseError missingSize();

        // The payload of the case that carries it; zero or empty otherwise.
        int64_t size() const { return size_; }
        int64_t line() const { return line_; }
        const std::string& raw() const { return raw_; }
        int64_t expected() const { return expected_; }
        int64_t got() const { return got_; }

    private:
        ParseError(Kind kind, const std::string& description);
        int64_t size_ = 0, line_ = 0, expected_ = 0, got_ = 0;
        std::string raw_;
    };

    // Sizes a cube may declare.
    static constexpr std::array<int, 3> supportedSizes{17, 33, 65};

    static ParseResult parse(std::string_view text);
};

}  // namespace dorvik
