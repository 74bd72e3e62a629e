#include "color/engine/CubeLUTParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

using namespace dorvik;
using Kind = CubeLUTParser::ParseError::Kind;

namespace {

// A cube of `size` whose cells hold their lattice coordinates, with a chosen line ending.
std::string identityCube(int size, const std::string& eol = "\n", int dropLast = 0) {
    std::string text = "TITLE \"identity\"" + eol + "LUT_3D_SIZE " + std::to_string(size) + eol;
    const int cells = size * size * size - dropLast;
    for (int i = 0; i < cells; ++i) {
        const int r = i % size, g = (i / size) % size, b = i / (size * size);
        text += std::to_string(r / double(size - 1)) + " " + std::to_string(g / double(size - 1)) + " " +
                std::to_string(b / double(size - 1)) + eol;
    }
    return text;
}

std::optional<CubeLUTParser::ParseError> errorOf(const std::string& text) {
    try {
        CubeLUTParser::parse(text);
    } catch (const CubeLUTParser::ParseError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(CubeLUTParser, ParsesA33CubeWithEitherLineEnding) {
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        const auto result = CubeLUTParser::parse(identityCube(33, eol));
        EXPECT_EQ(result.size, 33);
        ASSERT_EQ(result.data.size() * sizeof(float), 574992u);
        EXPECT_EQ(result.domainMin, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(result.domainMax, (std::array<float, 3>{1, 1, 1}));
        // Red varies fastest: the second cell is (1/32, 0, 0), the 34th is (0, 1/32, 0); alpha is 1.
        EXPECT_FLOAT_EQ(result.data[4], 1.0f / 32);
        EXPECT_FLOAT_EQ(result.data[33 * 4 + 1], 1.0f / 32);
        EXPECT_EQ(result.data[3], 1.0f);
        EXPECT_EQ(result.data.back(), 1.0f);
    }
}

// The six sentences, and which check wins when a file has several faults.
TEST(CubeLUTParser, ErrorsComeInTheirFixedOrderWithTheirSentences) {
    const std::string cube17Short = identityCube(17, "\n", 1);
    struct Case {
        std::string name, text;
        Kind kind;
        std::string description;
    };
    const Case cases[] = {
        {"two numbers on line 7", "LUT_3D_SIZE 17\n\n# c\n\n\n\n 0.1  0.2 \n", Kind::invalidEntry,
         "Could not parse RGB entry on line 7: ' 0.1  0.2 '."},
        {"not-a-number first", "LUT_3D_SIZE 17\nnan 0 0\n", Kind::invalidEntry,
         "Could not parse RGB entry on line 2: 'nan 0 0'."},
        {"unknown keyword is data", "LUT_3D_SIZE 17\r\nLUT_3D_INPUT_RANGE 0 1\r\n", Kind::invalidEntry,
         "Could not parse RGB entry on line 2: 'LUT_3D_INPUT_RANGE 0 1'."},
        {"bad data before 1D", "LUT_1D_SIZE 17\nx y\n", Kind::invalidEntry,
         "Could not parse RGB entry on line 2: 'x y'."},
        {"1D beats a valid 3D size", "lut_1d_size 1024\n" + identityCube(17), Kind::unsupportedOneDimensional,
         "1D `.cube` LUTs are not supported. Please use a 3D LUT."},
        {"empty", "", Kind::missingSize, "Missing LUT_3D_SIZE header \u2014 file is not a recognized `.cube` LUT."},
        {"comments only", "# a\n  # b\n", Kind::missingSize,
         "Missing LUT_3D_SIZE header \u2014 file is not a recognized `.cube` LUT."},
        {"size not an integer", "LUT_3D_SIZE 33.0\n0 0 0\n", Kind::missingSize,
         "Missing LUT_3D_SIZE header \u2014 file is not a recognized `.cube` LUT."},
        {"66 is too large", "LUT_3D_SIZE 66\n", Kind::tooLarge, "LUT cube size 66\u00B3 exceeds the per-file limit."},
        {"129 is too large", "LUT_3D_SIZE +129\n0 0 0\n", Kind::tooLarge,
         "LUT cube size 129\u00B3 exceeds the per-file limit."},
        {"64", "LUT_3D_SIZE 64\n", Kind::unsupportedSize, "Unsupported LUT size 64\u00B3. Supported sizes are 17, 33, 65."},
        {"0", "LUT_3D_SIZE 0\n", Kind::unsupportedSize, "Unsupported LUT size 0\u00B3. Supported sizes are 17, 33, 65."},
        {"-33", "LUT_3D_SIZE -33\n", Kind::unsupportedSize,
         "Unsupported LUT size -33\u00B3. Supported sizes are 17, 33, 65."},
        {"one entry short", cube17Short, Kind::wrongEntryCount,
         "Expected 4913 entries (N\u00B3 for declared size); got 4912."},
    };
    for (const auto& c : cases) {
        const auto error = errorOf(c.text);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), c.kind) << c.name;
        EXPECT_EQ(std::string(error->what()), c.description) << c.name;
    }
    const auto shortError = errorOf(cube17Short);
    EXPECT_EQ(shortError->expected(), 4913);
    EXPECT_EQ(shortError->got(), 4912);
}

// A size that is not exactly one optional sign and decimal digits within 64 bits is no size at all; alone it is
// a missing size, after a readable size line it changes nothing.
TEST(CubeLUTParser, MalformedSizeIsAMissingSize) {
    const char* missing = "Missing LUT_3D_SIZE header \u2014 file is not a recognized `.cube` LUT.";
    for (const std::string word : {"+-17", "-+17", "++17", "--17", "+", "-", "17x", "1e1", "0x11", "17.", "\u221217",
                                   "9223372036854775808", "-9223372036854775809"}) {
        const auto error = errorOf("LUT_3D_SIZE " + word + "\n");
        ASSERT_TRUE(error) << word;
        EXPECT_EQ(error->kind(), Kind::missingSize) << word;
        EXPECT_EQ(std::string(error->what()), missing) << word;
        EXPECT_EQ(CubeLUTParser::parse(identityCube(17) + "LUT_3D_SIZE " + word + "\n").size, 17) << word;
    }
    // The extremes of the range still read, as sizes no cube has.
    const auto lowest = errorOf("LUT_3D_SIZE -9223372036854775808\n");
    ASSERT_TRUE(lowest);
    EXPECT_EQ(lowest->kind(), Kind::unsupportedSize);
    const auto highest = errorOf("LUT_3D_SIZE +9223372036854775807\n");
    ASSERT_TRUE(highest);
    EXPECT_EQ(highest->kind(), Kind::tooLarge);
}

TEST(CubeLUTParser, ReadsKeywordsAndEntriesLeniently) {
    std::string text =
        "title 'any case'\n"
        "lut_3d_size 17\n"
        "LUT_3D_SIZE not-a-number\n"  // unreadable: the earlier size stays
        "DOMAIN_MIN 0.1 0.2\n"         // two numbers: ignored
        "DOMAIN_MAX 2 3 4\n"
        "\t0.5 x 0.25 -0.5 9 # a trailing word and a fourth number\n"
        "0x1p1 +1e0 1.5\n";
    for (int i = 2; i < 17 * 17 * 17; ++i) text += "0 0 0\n";
    const auto result = CubeLUTParser::parse(text);
    EXPECT_EQ(result.size, 17);
    EXPECT_EQ(result.domainMin, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(result.domainMax, (std::array<float, 3>{2, 3, 4}));
    // Out-of-range values reach the cells unchanged.
    EXPECT_EQ((std::array<float, 4>{result.data[0], result.data[1], result.data[2], result.data[3]}),
              (std::array<float, 4>{0.5f, 0.25f, -0.5f, 1.0f}));
    EXPECT_EQ((std::array<float, 3>{result.data[4], result.data[5], result.data[6]}),
              (std::array<float, 3>{2.0f, 1.0f, 1.5f}));
}

TEST(CubeLUTParser, LastReadableSizeWinsAndNumbersAreLocaleFree) {
    std::string text = "LUT_3D_SIZE 65\nLUT_3D_SIZE 17 extra\n";
    for (int i = 0; i < 17 * 17 * 17; ++i) text += "0.25\u00A00.5 0.75\n";  // a no-break space separates too
    const auto result = CubeLUTParser::parse(text);
    EXPECT_EQ(result.size, 17);
    EXPECT_EQ(result.data[1], 0.5f);
}
