/*
 * Checks how text is broken into lines, shortened with an ellipsis and measured for labels. Widths
 * come from a measuring function passed in, so no font is involved and the results are exact.
 */
#include "app/TextFit.h"

#include <gtest/gtest.h>

using namespace dorvik;

namespace {

// Every UTF-16 unit is `unit` wide, so widths below read as character counts.
text_fit::Measure units(double unit = 1.0) {
    return [unit](const QString& s) { return unit * double(s.size()); };
}

}  // namespace

TEST(TextFit, LinesBreakAtSpacesAndSeparatorsBeforeBreakingAWord) {
    struct Case {
        const char* name;
        QString text;
        double width;
        int maxLines;
        QStringList expected;
    };
    // A space at a line's end doesn't count towards the width: "could not be " has 13 characters
    // but fits in 12. When lines run out under middle elision, the last line keeps the end of the
    // text, because the first already shows its start: EFG is dropped. Each emoji is two units, so
    // a width of 3 holds one and must not split the next.
    const Case cases[] = {
        {"fits", "Reading metadata: a.mov", 23, 2, {"Reading metadata: a.mov"}},
        {"path at separators", "/Volumes/Card/DCIM/100CANON/C0002.MP4", 20, 2,
         {"/Volumes/Card/DCIM/", "100CANON/C0002.MP4"}},
        {"prose at spaces", "The file could not be written", 12, 3, {"The file ", "could not be ", "written"}},
        {"name at weaker breaks", "clip_name_long-take.mov", 10, 3, {"clip_name_", "long-", "take.mov"}},
        {"no break at all", "ABCDEFGHIJ", 4, 3, {"ABCD", "EFGH", "IJ"}},
        {"last line shortened in the middle", "ABCDEFGHIJ", 4, 2, {"ABCD", "…HIJ"}},
        {"surrogate pair stays whole", QString::fromUtf8("😀😀😀"), 3, 3,
         {QString::fromUtf8("😀"), QString::fromUtf8("😀"), QString::fromUtf8("😀")}},
        {"one line elides", "/Volumes/Card/C0002.MP4", 9, 1, {"/Vol….MP4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_fit::lines(c.text, c.width, c.maxLines, Qt::ElideMiddle, units()), c.expected);
    }
}

TEST(TextFit, ShortenedErrorEndsInEllipsisAndIsReportedShortened) {
    const QString message = "The file C0002.MP4 could not be copied because the disk is full";
    const QStringList got = text_fit::lines(message, 20, 2, Qt::ElideRight, units());
    // Both lines stay within 20: the first is 19 with its space, the second is 19 letters and
    // spaces plus the ellipsis.
    EXPECT_EQ(got, (QStringList{"The file C0002.MP4 ", "could not be copied…"}));
    EXPECT_TRUE(text_fit::isShortened(message, got));
}

TEST(TextFit, ElideModesKeepTheirEndAndDropSpacesBesideTheEllipsis) {
    const auto m = units();
    EXPECT_EQ(text_fit::elide("abcdefghij", 5, Qt::ElideRight, m), "abcd…");
    EXPECT_EQ(text_fit::elide("abcdefghij", 5, Qt::ElideLeft, m), "…ghij");
    EXPECT_EQ(text_fit::elide("abcdefghij", 5, Qt::ElideMiddle, m), "ab…ij");
    // Three characters would fit beside the ellipsis, but the third is a space and is dropped.
    // Below, a width smaller than the ellipsis gives an empty string, and ElideNone ignores the
    // width.
    EXPECT_EQ(text_fit::elide("ab cdefgh", 4, Qt::ElideRight, m), "ab…");
    EXPECT_EQ(text_fit::elide("abcdefghij", 0.5, Qt::ElideRight, m), "");
    EXPECT_EQ(text_fit::elide("abcdefghij", 3, Qt::ElideNone, m), "abcdefghij");
}

TEST(TextFit, ALabelAsWideAsItsNaturalWidthShowsTheWholeText) {
    // Advances with fractions: rounding down would leave the label a fraction short of the text.
    const QString text = "Reading metadata: a.mov";
    const auto m = units(7.3);
    const int width = text_fit::naturalWidth(text, m);
    EXPECT_EQ(width, 168);  // 23 × 7.3 = 167.9
    EXPECT_EQ(text_fit::elide(text, width, Qt::ElideMiddle, m), text);
    EXPECT_EQ(text_fit::lines(text, width, 1, Qt::ElideMiddle, m), QStringList{text});
    // One pixel less, 167, is below the 167.9 needed, so the rounded-up width is also the smallest
    // whole one that works.
    EXPECT_NE(text_fit::elide(text, width - 1, Qt::ElideMiddle, m), text);
    EXPECT_EQ(text_fit::naturalWidth("abcd", units(2.0)), 8);
}

TEST(TextFit, ALabelColumnGrowsToItsWidestLabel) {
    const QStringList labels{"Rating", "Flags", "Color", "Rotation"};
    EXPECT_EQ(text_fit::columnWidth(labels, 60, units(7.0)), 60);   // "Rotation" is 56
    EXPECT_EQ(text_fit::columnWidth(labels, 60, units(8.1)), 65);   // 64.8, rounded up
    // With no labels the column keeps its minimum width.
    EXPECT_EQ(text_fit::columnWidth({}, 60, units()), 60);
}
