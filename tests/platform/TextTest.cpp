#include "platform/base/NumberFormat.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"

#include <gtest/gtest.h>

#include <set>

using namespace dorvik;

TEST(Text, NfcComposesAndComparesCanonically) {
    const std::string decomposed = "Cafe\xCC\x81";  // e + combining acute
    const std::string composed = "Caf\xC3\xA9";
    EXPECT_EQ(text::nfc(decomposed), composed);
    EXPECT_TRUE(text::canonicallyEqual(decomposed, composed));
    EXPECT_FALSE(text::canonicallyEqual("Cafe", composed));
    EXPECT_EQ(text::nfc("\xFF\xFE"), "\xFF\xFE");  // invalid UTF-8 is left alone
}

TEST(Text, TrimsUnicodeWhiteSpaceAndNewlines) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\n\t x\r\n", "x"},
        {"\xC2\xA0" "x" "\xE2\x80\x83", "x"},   // no-break space, em space
        {"\xE2\x80\xA8" "y" "\xC2\x85", "y"},   // line separator, next line
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trimmed(c.in), c.out) << c.in;
}

TEST(Text, GraphemePrefixKeepsClustersWhole) {
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators, one cluster
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // ZWJ sequence
    EXPECT_EQ(text::prefixGraphemes(flag + "ab", 1), flag);
    EXPECT_EQ(text::prefixGraphemes(family + "x", 1), family);
    EXPECT_EQ(text::prefixGraphemes("e\xCC\x81z", 1), "e\xCC\x81");
    EXPECT_EQ(text::prefixGraphemes("abc", 5), "abc");
    EXPECT_EQ(text::prefixGraphemes("abc", 0), "");
    EXPECT_EQ(text::graphemeCount(flag + family + "a"), 3u);
    EXPECT_EQ(text::utf8ByteLength(flag), 8u);
}

TEST(Text, EscapingKeepsAQuotedNameWholeAndValid) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"NEW\nLINE.MP4", "NEW\\u000ALINE.MP4"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"BAD\xFF\xFEUTF.MP4", "BAD\\xFF\\xFEUTF.MP4"},
        {"Caf\xC3\xA9\x7F", "Caf\xC3\xA9\\u007F"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},  // a sequence cut short
        {"\xF0\x9F\x87\xA9 ok", "\xF0\x9F\x87\xA9 ok"},
    };
    for (const auto& c : cases) {
        const std::string escaped = text::escapeControlBytes(c.in);
        EXPECT_EQ(escaped, c.out) << c.in;
        EXPECT_TRUE(text::isValidUtf8(escaped)) << c.in;
    }
}

TEST(Text, FileNamesCompareLikeAFileManager) {
    EXPECT_LT(text::localizedStandardCompare("Clip 2.mov", "Clip 10.mov"), 0);
    EXPECT_EQ(text::localizedStandardCompare("clip.mov", "CLIP.mov"), 0);
    EXPECT_GT(text::localizedStandardCompare("b", "A"), 0);
}

TEST(Text, SortKeysOrderAsTheComparisonDoes) {
    const char* names[] = {"Clip 2.mov", "Clip 10.mov", "clip.mov", "CLIP.mov", "b", "A", "A002.mov", "a010.mov",
                           "\xC3\xA9t\xC3\xA9.mov", "ete.mov", "",
                           "A long clip name whose key is longer than most, 1080p, take 12, camera B.mov",
                           "A long clip name whose key is longer than most, 1080p, take 9, camera B.mov"};
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    std::string appended = "prefix", expected = "prefix";
    for (const char* a : names) {
        for (const char* b : names) {
            const std::string ka = text::localizedSortKey(a), kb = text::localizedSortKey(b);
            EXPECT_EQ(sign(ka.compare(kb)), text::localizedStandardCompare(a, b)) << a << " / " << b;
        }
        text::appendLocalizedSortKey(appended, a);  // keys side by side in one buffer
        expected += text::localizedSortKey(a);
    }
    EXPECT_EQ(appended, expected);
    EXPECT_GT(text::localizedSortKey(names[std::size(names) - 1]).size(), 64u);  // past a short key's buffer
}

TEST(Text, LowerCasingIsUnicodeAndLocaleIndependent) {
    EXPECT_EQ(text::lowered("BEACH Walk"), "beach walk");
    EXPECT_EQ(text::lowered("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
    EXPECT_EQ(text::lowered("I"), "i");                                     // no Turkish dotless i
    EXPECT_EQ(text::lowered("\xE2\x84\xAA"), "k");                          // Kelvin sign
    EXPECT_EQ(text::lowered("\xFF\xFE"), "\xFF\xFE");                         // invalid UTF-8 unchanged
}

TEST(Uuid, UpperCaseVersion4) {
    const std::string a = newUuidString();
    const std::string b = newUuidString();
    EXPECT_NE(a, b);
    ASSERT_TRUE(isUuidString(a));
    EXPECT_EQ(a[14], '4');
    for (char c : a) EXPECT_FALSE(c >= 'a' && c <= 'z') << a;
    EXPECT_FALSE(isUuidString("not-a-uuid"));
}

TEST(Uuid, SourceGivesDistinctVersion4IdsAcrossRefills) {
    UuidSource source;
    std::set<std::string> ids;
    for (int i = 0; i < 600; ++i) {  // past two refills of its random bytes
        const std::string id = source.next();
        ASSERT_TRUE(isUuidString(id)) << id;
        EXPECT_EQ(id[14], '4');
        EXPECT_TRUE(id[19] == '8' || id[19] == '9' || id[19] == 'A' || id[19] == 'B') << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 600u);
}

TEST(NumberFormat, IsLocaleIndependent) {
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(numfmt::fixed(1.5, 2), "1.50");
    EXPECT_EQ(numfmt::fixed(-0.25, 1), "-0.2");  // round-half-even like printf on binary values
    EXPECT_EQ(numfmt::fixed(1234567.0, 0), "1234567");
    EXPECT_EQ(numfmt::shortest(0.1), "0.1");
    EXPECT_EQ(numfmt::integer(-42), "-42");
    EXPECT_EQ(numfmt::byteCount(1'500'000), "1.5 MB");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberFormat, ByteCountsInDecimalUnits) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        // Small counts read in bytes or whole kilobytes, never as "0 MB".
        {0, "0 bytes"},
        {1, "1 byte"},
        {150, "150 bytes"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {3'000, "3 KB"},
        {49'999, "50 KB"},
        {60'000, "60 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},  // would read "1,000 KB"
        {1'000'000, "1 MB"},
        {1'540'000, "1.5 MB"},
        {12'345'678, "12.3 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {12'300'000'000, "12.3 GB"},
        {250'000'000'000, "250 GB"},
        {4'000'000'000'000, "4,000 GB"},
        {1'234'567'000'000'000, "1,234,567 GB"},
        {UINT64_MAX, "18,446,744,073.71 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(numfmt::byteCount(c.bytes), c.text) << c.bytes;
}
