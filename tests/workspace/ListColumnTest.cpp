/*
 * Checks the list column's width for a range of split widths.
 */
#include "workspace/ListColumn.h"

#include <gtest/gtest.h>

using namespace dorvik;

// Between the limits the column gets the split less 721: 900 gives 179, while 880 would give 159
// and is raised to 160.
TEST(ListColumn, IdealBesideAFullPlayerSideElseWhatIsLeftDownToTheMinimum) {
    const struct {
        int split, expected;
    } cases[] = {{1100, 220}, {1920, 220}, {941, 220}, {900, 179}, {880, 160}, {600, 160}, {0, 160}};
    for (const auto& c : cases) EXPECT_EQ(list_column::widthInSplit(c.split, 1), c.expected) << c.split;
}
