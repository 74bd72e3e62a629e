/*
 * Checks the texts and bar values shown while an import runs and after it ends, as plain functions
 * of counts, byte totals and file names. Progress cases go through one helper that builds an
 * ImportProgress; the result rows, refused sidecars and unreadable files are given directly as
 * numbers or names. Much of it guards the edges: zero totals, values past the end, and singular
 * against plural.
 */
#include "import_ui/ImportStageTexts.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace import_texts;

// Leaving out the byte arguments gives a total of 0 bytes, which stands for a file without byte
// progress.
ImportProgress at(int index, int total, uint64_t done = 0, uint64_t bytes = 0) {
    return {index, total, "A001.MOV", done, bytes};
}

TEST(ImportStageTexts, CountAndOverallBar) {
    EXPECT_EQ(progressCountText(at(3, 12)), "3 of 12");
    const struct {
        ImportProgress progress;
        // The expected pair is the bar's value, then its maximum. The maximum is at least 1 and
        // the value is held between 0 and that maximum, so 1 of 0 becomes {1, 1}, not {0, 1}.
        BarRange bar;
    } cases[] = {
        {at(3, 12), {3, 12}},
        {at(0, 0), {0, 1}},   // an empty run still draws a valid bar
        {at(1, 0), {1, 1}},
        {at(7, 5), {5, 5}},   // never past its end
        {at(-1, 4), {0, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overallBar(c.progress), c.bar) << c.progress.index << " of " << c.progress.total;
}

TEST(ImportStageTexts, BytesShowOnlyWithATotalAndStayWithinTheBar) {
    EXPECT_FALSE(showsByteProgress(at(1, 2, 0, 0)));
    // A zero total must give 0 instead of reaching a division.
    EXPECT_EQ(byteBarPerMille(at(1, 2, 0, 0)), 0);
    EXPECT_TRUE(showsByteProgress(at(1, 2, 0, 10)));
    EXPECT_EQ(byteBarPerMille(at(1, 2, 5, 10)), 500);
    EXPECT_EQ(byteBarPerMille(at(1, 2, 20, 10)), 1000);
    // Multiplying 2^62 by 1000 first would wrap to 0 in 64 bits, so the ratio has to be formed
    // without that overflow.
    EXPECT_EQ(byteBarPerMille(at(1, 2, uint64_t(1) << 62, uint64_t(1) << 63)), 500) << "beyond int range";
    // Units are decimal, and a whole number drops its fraction: 40,000,000 bytes read as 40 MB,
    // not 40.0 MB.
    EXPECT_EQ(bytesProgressText(at(1, 2, 12'345'678, 40'000'000)), "12.3 MB / 40 MB");
    // Small files read in bytes or kilobytes, not "0 MB / 0 MB".
    EXPECT_EQ(bytesProgressText(at(1, 2, 150, 100)), "150 bytes / 100 bytes");
    // Each side picks its own unit, so the two may differ.
    EXPECT_EQ(bytesProgressText(at(1, 2, 0, 3'000)), "0 bytes / 3 KB");
}

TEST(ImportStageTexts, SidecarRowOnlyWithSidecarsAndSecond) {
    using K = CountRow::Kind;
    // The arguments are succeeded, sidecars, skipped, failed. Only the sidecar row vanishes at
    // zero; the others stay.
    EXPECT_EQ(countRows(6, 0, 3, 1), (std::vector<CountRow>{{K::succeeded, 6, "succeeded"},
                                                            {K::skipped, 3, "skipped"},
                                                            {K::failed, 1, "failed"}}));
    EXPECT_EQ(countRows(2, 1, 0, 0), (std::vector<CountRow>{{K::succeeded, 2, "succeeded"},
                                                            {K::sidecars, 1, "with sidecar files"},
                                                            {K::skipped, 0, "skipped"},
                                                            {K::failed, 0, "failed"}}));
}

TEST(ImportStageTexts, RefusedSidecarsLineNamesAtMostFive) {
    EXPECT_EQ(refusedSidecarsText({}), "");
    EXPECT_EQ(refusedSidecarsText({"C0002M01.XML"}),
              "1 sidecar file was not attached because it is not camera metadata naming its clip: C0002M01.XML.");
    EXPECT_EQ(refusedSidecarsText({"A.xml", "B.xml"}),
              "2 sidecar files were not attached because they are not camera metadata naming their clip: A.xml, "
              "B.xml.");
    // Seven names list the first five and count the remaining two, while the leading number still
    // covers all seven.
    EXPECT_EQ(refusedSidecarsText({"1", "2", "3", "4", "5", "6", "7"}),
              "7 sidecar files were not attached because they are not camera metadata naming their clip: 1, 2, 3, "
              "4, 5 and 2 more.");
}

TEST(ImportStageTexts, UnreadableSectionSpeaksOfOneFileOrMany) {
    EXPECT_EQ(unreadableHeading(1), "1 file could not be read");
    EXPECT_EQ(unreadableHeading(3), "3 files could not be read");
    // Only the opening words are compared, since they carry the change from singular to plural.
    EXPECT_TRUE(unreadableNote(1).starts_with("Its clip was added"));
    EXPECT_TRUE(unreadableNote(3).starts_with("Their clips were added"));
}

}  // namespace
}  // namespace dorvik
