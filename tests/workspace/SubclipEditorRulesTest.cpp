/*
 * Pins down the arithmetic and texts of subclip editing with tables of inputs and expected
 * results. Marks are optional throughout: a nudge falls back to the playhead, a new range to the
 * ends of the clip, and the editing bar to the stored range. Two different minimum lengths apply,
 * one for creating a subclip and a smaller one for applying changed marks.
 */
#include "workspace/SubclipEditorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;
using namespace dorvik::subclip_editor_rules;

namespace {

constexpr auto none = std::nullopt;

// The start is the mark, or the playhead without one; one frame is added and the result is held
// within the duration. At 25 fps a frame is 0.04 s, so 2.0 becomes 2.04 and the playhead at 9.0 is
// ignored. With a duration of 0 the cap wins and 4.0 ends at 0.
TEST(SubclipEditorRules, NudgesMoveOneFrameLaterWithinThePlayersDuration) {
    const struct {
        const char* name;
        std::optional<double> mark;
        double now, fps, duration, expected;
    } cases[] = {
        {"from the mark at 25 fps", 2.0, 9.0, 25, 10, 2.04},
        {"from the playhead without a mark", none, 3.0, 25, 10, 3.04},
        {"no frame rate: 1/30 s", 1.0, 0, 0, 10, 1.0 + 1.0 / 30},
        {"at the end stays at the end", 10.0, 0, 25, 10, 10.0},
        {"player not loaded: held at 0", 4.0, 0, 25, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(nudged(c.mark, c.now, frameDuration(c.fps), c.duration), c.expected, 1e-9);
    }
}

// A missing in mark becomes 0; a missing out mark becomes the clip's length if positive, else the
// player's duration. Reversed marks are swapped, but an in mark of 12 with an end of 0 gives no
// range rather than 0 to 12. The exact 0.1 s case starts at 0, so no rounding from a subtraction
// blurs the limit.
TEST(SubclipEditorRules, NewSubclipRangeFromTheMarks) {
    using Range = std::optional<std::pair<double, double>>;
    const struct {
        const char* name;
        std::optional<double> in, out;
        double clip, player;
        Range expected;
    } cases[] = {
        {"only an out mark: from the start", none, 4.0, 30, 30, Range({0, 4.0})},
        {"only an in mark: to the clip's end", 12.0, none, 30, 31, Range({12.0, 30})},
        {"only an in mark, clip length unknown: player's end", 12.0, none, 0, 20, Range({12.0, 20})},
        {"negative clip length counts as unknown", 12.0, none, -1, 20, Range({12.0, 20})},
        {"marks in reverse are sorted", 8.0, 6.0, 30, 30, Range({6.0, 8.0})},
        {"exactly the minimum", none, 0.1, 30, 30, Range({0, 0.1})},
        {"shorter than 0.1 s", 5.0, 5.05, 30, 30, none},
        {"no marks", none, none, 30, 30, none},
        {"in mark past an unknown end", 12.0, none, 0, 0, none},
        {"player duration not a number", 12.0, none, 0, std::numeric_limits<double>::quiet_NaN(), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Range got = newSubclipRange(c.in, c.out, c.clip, c.player);
        // Both must be present or both absent before either is dereferenced; a mismatch ends the
        // whole test, later cases included.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(got->first, c.expected->first);
            EXPECT_DOUBLE_EQ(got->second, c.expected->second);
        }
    }
}

// The marks must be in order here, since 6.0 and 5.0 are refused instead of swapped as they are
// for a new range.
TEST(SubclipEditorRules, ApplyNeedsBothMarksMoreThanTheGapApart) {
    EXPECT_TRUE(canApply(5.0, 5.06));
    EXPECT_FALSE(canApply(5.0, 5.05));
    EXPECT_FALSE(canApply(6.0, 5.0));
    EXPECT_FALSE(canApply(none, 5.0));
    EXPECT_FALSE(canApply(5.0, none));
}

// The change flag follows the marks alone, not the label. Moving in by 0.0009 s is ignored, while
// moving out from 6.5 to 6.52 counts.
TEST(SubclipEditorRules, EditingBarShowsTheMarksOrTheStoredRange) {
    Subclip s;
    s.inSeconds = 2.0;
    s.outSeconds = 6.5;
    s.creationIndex = 7;
    const struct {
        const char* name;
        std::optional<std::string> label;
        std::optional<double> in, out;
        std::string expectedLabel, expectedRange;
        bool changed;
    } cases[] = {
        {"unset marks fall back to the range", std::string("Wide"), none, none, "Wide", "in 2.00s \u00b7 out 6.50s", false},
        {"within the tolerance is unchanged", std::string("Wide"), 2.0009, 6.5, "Wide", "in 2.00s \u00b7 out 6.50s", false},
        {"a moved out mark is a change", std::string("Wide"), 2.0, 6.52, "Wide", "in 2.00s \u00b7 out 6.52s", true},
        {"spaces only: the creation index", std::string("  \t "), none, none, "Subclip 7", "in 2.00s \u00b7 out 6.50s", false},
        {"a label is shown untrimmed", std::string(" Close "), none, none, " Close ", "in 2.00s \u00b7 out 6.50s", false},
        {"a line break is not blank", std::string("\n"), none, none, "\n", "in 2.00s \u00b7 out 6.50s", false},
        {"no label", none, 1.0, none, "Subclip 7", "in 1.00s \u00b7 out 6.50s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one stored field that varies; the range 2.0 to 6.5 and index 7 stay fixed for all
        // cases.
        s.label = c.label;
        const EditingBar bar = editingBar(s, c.in, c.out);
        EXPECT_EQ(bar.label, c.expectedLabel);
        EXPECT_EQ(bar.range, c.expectedRange);
        EXPECT_EQ(bar.changed, c.changed);
    }
}

// Zero has its own wording, and the toggle's help names what a click would do, so an open drawer
// offers to collapse.
TEST(SubclipEditorRules, DrawerTexts) {
    EXPECT_EQ(drawerTitle(0), "No subclips");
    EXPECT_EQ(drawerTitle(1), "Subclips (1)");
    EXPECT_EQ(drawerTitle(12), "Subclips (12)");
    EXPECT_EQ(drawerToggleHelp(true), "Collapse subclip list");
    EXPECT_EQ(drawerToggleHelp(false), "Show subclip list");
}

}  // namespace
