/*
 * Covers the JSON conventions from both sides: the text that dates, enumerations and the writer
 * produce, and what the readers accept or refuse. Many tests feed written text back to the parser,
 * so a change of format on one side shows up on the other. The scan tests count nesting and
 * structural tokens on raw bytes, without parsing, and hold the scans to a simple reference walk
 * and to the writer's own counters. The last tests require repeated keys to be refused with their
 * exact place.
 */
#include "model/Iso8601Date.h"
#include "model/JsonDuplicateKeys.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/OutputMode.h"
#include "model/SidecarType.h"
#include "model/SourceImportMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace dorvik;
using namespace std::chrono;

namespace {

// Builds the instant from calendar fields taken as UTC, so the tests do not depend on the local
// time zone.
Date utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
    return Date{sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms}};
}

}  // namespace

TEST(Iso8601Date, WritesUtcWithMilliseconds) {
    EXPECT_EQ(encodeISO8601Date(utc(2025, 3, 14, 9, 26, 53, 589)), "2025-03-14T09:26:53.589Z");
    EXPECT_EQ(encodeISO8601Date(utc(1999, 12, 31, 23, 59, 59, 0)), "1999-12-31T23:59:59.000Z");
    // Finer precision is dropped toward the past, also before the epoch.
    EXPECT_EQ(encodeISO8601Date(utc(2025, 3, 14, 9, 26, 53, 589) + microseconds{999}), "2025-03-14T09:26:53.589Z");
    // One microsecond before 1970 must round down to .999 of the previous second; cutting toward
    // zero would give 1970-01-01T00:00:00.000Z.
    EXPECT_EQ(encodeISO8601Date(Date{} - microseconds{1}), "1969-12-31T23:59:59.999Z");
}

TEST(Iso8601Date, ReadsTheProfileWithAndWithoutFractions) {
    const Date t = utc(2025, 3, 14, 9, 26, 53, 0);
    struct Case {
        const char* text;
        Date expected;
    };
    // Offsets are subtracted to reach UTC: 11:26:53 at +02:00 and 04:56:53 at -0430 are both
    // 09:26:53. A fraction is read by place value, so .5 is 500 ms, and digits after the third are
    // dropped.
    const Case cases[] = {
        {"2025-03-14T09:26:53Z", t},
        {"2025-03-14T09:26:53.000Z", t},
        {"2025-03-14T09:26:53.5Z", t + milliseconds{500}},
        {"2025-03-14T09:26:53.58912Z", t + milliseconds{589}},
        {"2025-03-14T11:26:53+02:00", t},
        {"2025-03-14T04:56:53.000-0430", t},
        {"2025-03-14t09:26:53z", t},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        auto d = parseISO8601Date(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(*d, c.expected) << c.text;
    }
    const Date written = utc(2025, 3, 14, 9, 26, 53, 589) + microseconds{250};
    // The 250 microseconds do not survive writing, so the value read back equals the original only
    // after the same reduction of precision.
    EXPECT_EQ(decodeISO8601Date(encodeISO8601Date(written)), toStoredPrecision(written));
}

TEST(Iso8601Date, RefusesEverythingElse) {
    // Some of these have the right shape but an impossible value, such as 29 February in 2025,
    // hour 24 or an offset of 25 hours. Others lack a zone or a digit after the point, or have
    // extra characters at either end.
    for (const char* text :
         {"2025-03-14", "", "2025-03-14T09:26:53", "2025-03-14 09:26:53Z", "2025-13-01T00:00:00Z",
          "2025-02-29T00:00:00Z", "2025-03-14T24:00:00Z", "2025-03-14T09:26:53.Z", "2025-03-14T09:26:53Zjunk",
          " 2025-03-14T09:26:53Z", "9999-01-01T00:00:00Z", "2025-03-14T09:26:53+25:00"}) {
        EXPECT_FALSE(parseISO8601Date(text)) << text;
    }
    // parseISO8601Date reports bad text by an empty result, while decodeISO8601Date throws and
    // quotes the text.
    try {
        decodeISO8601Date("2025-03-14");
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.kind(), JsonDecodeError::Kind::dataCorrupted);
        EXPECT_EQ(e.detail(), "Invalid ISO-8601 date: 2025-03-14");
    }
}

// The default layout keeps the order of the calls, leaves slashes and UTF-8 text as they are and
// closes empty containers on the same line. 1.0 keeps its fraction so that it reads back as a
// double.
TEST(JsonWriter, PrettyPrintsInWriteOrderWithoutEscapingSlashes) {
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.field("zeta", "/Volumes/Card A/clip.mov");
    w.field("alpha", std::vector<int>{1, 2});
    w.key("empty");
    w.beginObject();
    w.endObject();
    w.field("none", std::vector<std::string>{});
    w.field("d", 1.0);
    w.field("e", 0.1);
    w.field("text", std::string("q\"\\\n\x01") + "\xC3\xA9");
    w.field("when", utc(2025, 3, 14, 9, 26, 53, 589));
    w.field("mode", OutputMode::primaryAndHd);
    w.endObject();
    EXPECT_EQ(out,
              "{\n"
              "  \"zeta\": \"/Volumes/Card A/clip.mov\",\n"
              "  \"alpha\": [\n    1,\n    2\n  ],\n"
              "  \"empty\": {},\n"
              "  \"none\": [],\n"
              "  \"d\": 1.0,\n"
              "  \"e\": 0.1,\n"
              "  \"text\": \"q\\\"\\\\\\n\\u0001\xC3\xA9\",\n"
              "  \"when\": \"2025-03-14T09:26:53.589Z\",\n"
              "  \"mode\": \"primary-and-hd\"\n"
              "}");
    // What the writer wrote, the parser reads back.
    EXPECT_EQ(parseJsonText(out).at("text").as_string(), std::string("q\"\\\n\x01\xC3\xA9"));
}

// Keys are sorted by byte value, so "Zulu" comes before "alpha" although it is written fourth;
// array elements keep their order. This layout also differs in its details: a space before the
// colon, escaped slashes, and 2.0 written as 2, which no longer marks it as a double.
TEST(JsonWriter, TheSortedLayoutOrdersEveryObjectsKeys) {
    std::string out;
    JsonWriter w(out, JsonWriter::Layout::sorted);
    w.beginObject();
    w.field("zeta", "/a/b");
    w.key("list");
    w.beginArray();
    w.beginObject();
    w.field("b", 2.0);
    w.field("a", -0.5);
    w.endObject();
    w.beginObject();
    w.endObject();
    w.endArray();
    w.key("inner");
    w.beginObject();
    w.field("y", true);
    w.key("x");
    w.nullValue();
    w.endObject();
    w.field("Zulu", 1e15);
    w.field("alpha", 3);
    w.endObject();
    EXPECT_EQ(out,
              "{\n"
              "  \"Zulu\" : 1e+15,\n"
              "  \"alpha\" : 3,\n"
              "  \"inner\" : {\n    \"x\" : null,\n    \"y\" : true\n  },\n"
              "  \"list\" : [\n    {\n      \"a\" : -0.5,\n      \"b\" : 2\n    },\n    {}\n  ],\n"
              "  \"zeta\" : \"\\/a\\/b\"\n"
              "}");
    EXPECT_EQ(parseJsonText(out).at("zeta").as_string(), "/a/b");
}

TEST(JsonWriter, RefusesWhatCouldNotBeReadBack) {
    // NaN and the infinities have no JSON spelling.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::string out;
        JsonWriter w(out);
        EXPECT_THROW(w.value(bad), JsonEncodeError);
    }
    // Malformed UTF-8 in turn: a byte that never occurs, a sequence cut short, an overlong slash,
    // the surrogate U+D800, and U+110000, one past the last code point.
    for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        std::string out;
        JsonWriter w(out);
        EXPECT_THROW(w.value(std::string_view(bad)), JsonEncodeError) << bad;
    }
}

TEST(StoredEnumerations, ReadOnlyTheirExactStrings) {
    EXPECT_EQ(decodeJsonText<SidecarType>("\"other\""), SidecarType::other);
    EXPECT_EQ(decodeJsonText<SourceImportMode>("\"in-place\""), SourceImportMode::inPlace);
    EXPECT_EQ(decodeJsonText<OutputMode>("\"hd-only\""), OutputMode::hdOnly);
    EXPECT_EQ(encodeJsonText(SidecarType::other), "\"other\"\n");
    // Case and surrounding spaces count, and values that are not strings fail with the same error
    // type as unknown strings.
    for (const char* bad : {"\"Other\"", "\" other\"", "\"other \"", "\"\"", "3", "null", "[\"xml\"]"}) {
        EXPECT_THROW(decodeJsonText<SidecarType>(bad), JsonDecodeError) << bad;
    }
    EXPECT_EQ(enumFromString<OutputMode>("primary-only"), OutputMode::primaryOnly);
    // The plain lookup returns an empty result for an unknown string, where decoding throws.
    EXPECT_FALSE(enumFromString<OutputMode>("PRIMARY-ONLY"));
    EXPECT_EQ(toString(SourceImportMode::copied), "copied");
}

TEST(StrictReading, ReportsKindAndPath) {
    struct Case {
        const char* json;
        JsonDecodeError::Kind kind;
        const char* path;
    };
    // A missing or null member is reported at the object that should hold it, a wrong value at the
    // member itself. 1.5 is dataCorrupted and not typeMismatch, because it is a number but has no
    // integer value.
    const Case cases[] = {
        {R"({"list":[{"n":1},{}]})", JsonDecodeError::Kind::keyNotFound, "list[1]"},
        {R"({"list":[{"n":null}]})", JsonDecodeError::Kind::valueNotFound, "list[0]"},
        {R"({"list":[{"n":"1"}]})", JsonDecodeError::Kind::typeMismatch, "list[0].n"},
        {R"({"list":[{"n":1.5}]})", JsonDecodeError::Kind::dataCorrupted, "list[0].n"},
        {R"({"list":{}})", JsonDecodeError::Kind::typeMismatch, "list"},
    };
    struct Item {
        int64_t n;
        // This sees a single element and can name just "n"; the "list[0]" in front has to be added
        // by the enclosing reads as the error passes through them.
        static Item fromJson(const boost::json::value& v) { return {json::required<int64_t>(json::asObject(v), "n")}; }
    };
    for (const auto& c : cases) {
        try {
            json::required<std::vector<Item>>(json::asObject(parseJsonText(c.json)), "list");
            ADD_FAILURE() << c.json;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.json;
            EXPECT_EQ(e.path(), c.path) << c.json;
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos);
        }
    }
    // Integral numbers read as integers whatever their spelling; optional null reads as absent.
    const auto o = parseJsonText(R"({"a":3.0,"b":null,"c":1e3})").as_object();
    EXPECT_EQ(json::required<int64_t>(o, "a"), 3);
    EXPECT_EQ(json::required<int>(o, "c"), 1000);
    EXPECT_FALSE(json::optional<int64_t>(o, "b"));
    EXPECT_FALSE(json::optional<int64_t>(o, "missing"));
    // Optional covers absence and null, not a wrong type: a number where a string is asked for
    // still throws.
    EXPECT_THROW(json::optional<std::string>(o, "a"), JsonDecodeError);
    EXPECT_THROW(parseJsonText("{\"a\":"), JsonDecodeError);
}

TEST(JsonPreScan, CountsOnlyOutsideStrings) {
    struct Case {
        std::string bytes;
        std::size_t limit;
        bool depthExceeds;
        bool tokensExceed;
    };
    const std::string thousand(1000, '[');
    // A limit is exceeded only by a count above it, so "[]" passes at 1 and fails at 0. Depth is
    // the deepest nesting; tokens are opening brackets and commas outside strings. In the case
    // with the escaped backslash, three openings and one comma give depth 3 and 4 tokens, both
    // over 2.
    const Case cases[] = {
        {"", 0, false, false},
        {"[]", 0, true, true},
        {"[]", 1, false, false},
        {"[\"" + thousand + "\"]", 1, false, false},
        {R"(["a\"[[[,,,"])", 1, false, false},  // escaped quote keeps the string open
        {R"(["a\\",[[]])", 2, true, true},      // escaped backslash, then the quote closes
        {"]]][[", 2, false, false},             // stray closers at depth 0 are ignored
        {"]]][[", 1, true, true},
        {"{\"a\":1,\"b\":[1,2]}", 3, false, true},  // 1 brace, 2 commas, 1 bracket = 4 tokens
        {"{\"a\":1,\"b\":[1,2]}", 4, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonNestingDepthExceeds(c.bytes, c.limit), c.depthExceeds) << c.bytes << " / " << c.limit;
        EXPECT_EQ(jsonTokenCountExceeds(c.bytes, c.limit), c.tokensExceed) << c.bytes << " / " << c.limit;
        // Depth is tested first because the combined scan must report tooDeep when both limits are
        // passed.
        const auto both = c.depthExceeds   ? JsonPreScanResult::tooDeep
                          : c.tokensExceed ? JsonPreScanResult::tooManyTokens
                                           : JsonPreScanResult::withinLimits;
        EXPECT_EQ(jsonPreScan(c.bytes, c.limit, c.limit), both) << c.bytes << " / " << c.limit;
    }
}

// The scans skip strings in jumps; they must answer exactly as following the escape flag byte by byte does,
// however quotes, backslashes and brackets are mixed.
TEST(JsonPreScan, AgreesWithAByteByByteWalkOnMixedText) {
    // The plain definition that the faster scans are held to. It returns the actual maxima rather
    // than a verdict, so one walk serves every limit tried below.
    const auto reference = [](std::string_view bytes, std::size_t& maxDepth, std::size_t& tokens) {
        bool inString = false, escaped = false;
        std::size_t depth = 0;
        maxDepth = tokens = 0;
        for (const char c : bytes) {
            if (inString) {
                // The flag lasts for one character, so in a run of backslashes they pair off, and
                // a quote after an even number closes the string.
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                ++tokens;
                maxDepth = std::max(maxDepth, ++depth);
            } else if (c == ',') {
                ++tokens;
            } else if ((c == ']' || c == '}') && depth > 0) {
                // The check on depth ignores stray closers and keeps the unsigned counter from
                // wrapping to a huge value.
                --depth;
            }
        }
    };
    // Seven of the eight characters matter to the scan, so even short texts mix quotes, escapes
    // and brackets densely.
    const std::string alphabet = "\"\\[]{},a";
    unsigned seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = round % 40;
        for (int i = 0; i < length; ++i) {
            // A linear congruential step with a fixed start, so each run tests the same texts. The
            // higher bits are used because the low bits of such a generator repeat after a few
            // steps.
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % alphabet.size()];
        }
        std::size_t maxDepth = 0, tokens = 0;
        reference(bytes, maxDepth, tokens);
        // The token limit is three times the depth limit, so texts occur that pass one and exceed
        // the other.
        for (std::size_t limit = 0; limit < 4; ++limit) {
            EXPECT_EQ(jsonNestingDepthExceeds(bytes, limit), maxDepth > limit) << bytes << " / " << limit;
            EXPECT_EQ(jsonTokenCountExceeds(bytes, limit * 3), tokens > limit * 3) << bytes << " / " << limit;
            const auto both = maxDepth > limit      ? JsonPreScanResult::tooDeep
                              : tokens > limit * 3 ? JsonPreScanResult::tooManyTokens
                                                   : JsonPreScanResult::withinLimits;
            EXPECT_EQ(jsonPreScan(bytes, limit, limit * 3), both) << bytes << " / " << limit;
        }
    }
}

// The counters kept while writing must equal what a scan of the finished text finds. The strings
// and one key contain brackets, commas and escaped quotes, none of which may be counted.
TEST(JsonPreScan, TheWriterCountsWhatTheScansWouldCount) {
    std::string text;
    JsonWriter w(text);
    w.beginObject();
    w.field("a", std::vector<std::string>{"[,{", "\"],\\", ""});
    w.key("b");
    w.beginArray();
    w.beginObject();
    w.field("c,[", std::vector<int64_t>{});
    w.field("d", std::vector<double>{1.5, 2});
    w.endObject();
    w.beginArray();
    w.endArray();
    w.endArray();
    w.endObject();
    // The root object, the array under "b", the object in it and the empty array under "c,[" make
    // four levels.
    ASSERT_EQ(w.deepestNesting(), 4);
    EXPECT_FALSE(jsonNestingDepthExceeds(text, 4));
    EXPECT_TRUE(jsonNestingDepthExceeds(text, 3));
    const std::size_t tokens = w.structuralTokens();
    // The commas are two in "a", one between "a" and "b", one between the members of the inner
    // object, one in "d" and one between the two elements of "b".
    EXPECT_EQ(tokens, 13u);  // 7 openings, 6 commas
    EXPECT_FALSE(jsonTokenCountExceeds(text, tokens));
    EXPECT_TRUE(jsonTokenCountExceeds(text, tokens - 1));
}

TEST(JsonPreScan, LimitsAreInclusive) {
    // Gives n opening brackets followed by n closing ones, so the depth is exactly n.
    auto nested = [](int n) { return std::string(std::size_t(n), '[') + std::string(std::size_t(n), ']'); };
    EXPECT_FALSE(jsonNestingDepthExceeds(nested(100), 100));
    EXPECT_TRUE(jsonNestingDepthExceeds(nested(101), 100));

    // One bracket and 7,999,999 commas reach the limit exactly. This is not valid JSON, which does
    // not matter because the scans do not check grammar.
    std::string tokens = "[" + std::string(7'999'999, ',') + "]";  // 8,000,000 counted tokens
    EXPECT_FALSE(jsonTokenCountExceeds(tokens, 8'000'000));
    EXPECT_EQ(jsonPreScan(tokens, 100, 8'000'000), JsonPreScanResult::withinLimits);
    // Makes 8,000,001 tokens while the depth is just 2. The closing bracket leaves depth 1, so the
    // 101 levels appended further down reach 102, and the scan must read on past the token excess
    // to find them.
    tokens.insert(1, "{");
    EXPECT_TRUE(jsonTokenCountExceeds(tokens, 8'000'000));
    EXPECT_EQ(jsonPreScan(tokens, 100, 8'000'000), JsonPreScanResult::tooManyTokens);
    // too deep wins over too many tokens, wherever each excess comes
    EXPECT_EQ(jsonPreScan(tokens + nested(101), 100, 8'000'000), JsonPreScanResult::tooDeep);
}

// The parser keeps only the last of a repeated key; a reader must never see an object with its first value
// silently gone.
TEST(DuplicateKeys, AreRefusedNamingTheKeyItsObjectAndLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string key;
        std::string objectPath;
        std::size_t line;
    };
    const Case cases[] = {
        {"top level", "{\"videos\":[{\"id\":\"a\"}],\n\"videos\":[]}", "videos", "", 2},
        {"nested", "{\"videos\":[{\"id\":\"a\"},\n{\"id\":\"b\",\"colorAdjustment\":{\"tint\":1,\n\n\"tint\":2}}]}", "tint",
         "videos[1].colorAdjustment", 4},
        {"in a top-level array", "[{},{\"a\":[{\"b\":1,\"b\":1}]}]", "b", "[1].a[0]", 1},
        {"spelt with an escape", R"({"a":1,"\u0061":2})", "a", "", 1},
        {"escape mid-key", R"({"ab\u0063":1,"abc":2})", "abc", "", 1},
        {"the first of three", R"({"k":1,"x":0,"k":2,"k":3})", "k", "", 1},
        {"inside a value that a later repeat drops", R"({"a":{"b":1,"b":2},"a":3})", "b", "a", 1},
        {"control character", R"({"a\nb":1,"a\u000ab":2})", "a\nb", "", 1},
    };
    for (const auto& c : cases) {
        try {
            parseJsonText(c.text);
            ADD_FAILURE() << c.name << ": read";
        } catch (const JsonDuplicateKeyError& e) {
            EXPECT_EQ(e.key(), c.key) << c.name;
            EXPECT_EQ(e.objectPath(), c.objectPath) << c.name;
            EXPECT_EQ(e.line(), c.line) << c.name;
            EXPECT_EQ(e.kind(), JsonDecodeError::Kind::dataCorrupted) << c.name;
        }
    }
    try {
        // Taken by position, as is the last case below, so a case inserted before this one or
        // added at the end changes which message is checked. The loop above already fails if
        // either text is read.
        parseJsonText(cases[1].text);
    } catch (const JsonDuplicateKeyError& e) {
        EXPECT_STREQ(e.what(), "The JSON data could not be read: the text repeats the key \"tint\" on line 4, in the "
                               "object at videos[1].colorAdjustment.");
    }
    try {
        parseJsonText(std::end(cases)[-1].text);
    } catch (const JsonDuplicateKeyError& e) {
        // The key holds a real line break, which the message shows as an escape so that it stays
        // on one line.
        EXPECT_EQ(e.repetition(), "repeats the key \"a\\u000Ab\" on line 1, in the top-level object");
    }
    // A long key is shortened in the text, not in the error's value.
    const std::string longKey(300, 'k');
    try {
        parseJsonText("{\"" + longKey + "\":1,\"" + longKey + "\":2}");
        ADD_FAILURE() << "long key read";
    } catch (const JsonDuplicateKeyError& e) {
        EXPECT_EQ(e.key(), longKey);
        // The message keeps the first 64 of the 300 characters and adds an ellipsis.
        EXPECT_EQ(e.repetition(), "repeats the key \"" + std::string(64, 'k') + "…\" on line 1, in the top-level object");
    }
}

TEST(DuplicateKeys, TheSameKeyInDifferentObjectsIsNoRepeat) {
    // Keys are compared within one object: siblings in an array and an "a" nested inside another
    // "a" do not clash. Nor is text normalised, so a single é and an e with a combining accent
    // remain two keys.
    const std::string texts[] = {
        R"({"a":{"a":1},"b":{"a":2},"c":[{"a":1},{"a":1}],"d":[[{"a":1}],{"a":{"a":{}}}]})",
        R"({"a:b":"c:d","A":1,"a ":2,"\u00e9":3,"e\u0301":4})",  // colons in strings; keys that differ by bytes
        R"([{"x":1},{"x":2}])",
    };
    for (const auto& text : texts) {
        EXPECT_NO_THROW(parseJsonText(text)) << text;
        // The finder is also asked directly, so that a quiet parser alone is not taken as proof
        // that no repeat was found.
        EXPECT_FALSE(findDuplicateJsonKey(text, defaultJsonMaxDepth)) << text;
    }
}
