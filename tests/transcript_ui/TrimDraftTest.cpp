/*
 * Checks the arithmetic behind editing a subclip's in and out points: keeping a dragged edge
 * inside the clip, nudging one edge by a step, and deciding whether a draft can be applied or
 * differs from the stored range. Tests run tables of named cases through one loop, so a failure
 * prints the name of its case. An edge that is not set is an empty optional. The tests share no
 * state and can run in any order.
 */
#include "transcript_ui/TrimDraft.h"

#include <gtest/gtest.h>

#include <limits>

namespace dorvik {
namespace {

using trim_draft::Edge;
// Results such as 5.0 - 0.05 are not exact in binary floating point, so clamped and nudged values
// are compared within this margin.
constexpr double kTolerance = 1e-9;

Subclip stored(double in, double out) {
    Subclip s;
    s.id = "s";
    s.inSeconds = in;
    s.outSeconds = out;
    return s;
}

TEST(TrimDraft, BracketDragsStayInsideTheClipAndApart) {
    struct Case {
        const char* name;
        double wanted;
        std::optional<double> other;
        double expected;
    };
    // The upper bound is the out point less 0.05, but 0 has to win over it: an out point of 0.02
    // gives a bound of -0.03, and 0 is still expected.
    const std::vector<Case> ins = {
        {"inside the range", 2.0, 5.0, 2.0},
        {"past the out point stops 0.05 before it", 7.0, 5.0, 4.95},
        {"below 0 stores 0", -3.0, 5.0, 0.0},
        {"no out point: no upper bound", 1e9, std::nullopt, 1e9},
        {"an out point under 0.05 still gives 0", 1.0, 0.02, 0.0},
    };
    for (const Case& c : ins) EXPECT_NEAR(trim_draft::clampedIn(c.wanted, c.other), c.expected, kTolerance) << c.name;

    // Here the minimum length wins over the clip's end: with the in point at 59.99 the result is
    // 60.04, past the 60 s duration, so callers can get an out point outside the clip.
    const std::vector<Case> outs = {
        {"inside the range", 4.0, 1.0, 4.0},
        {"past the clip's end stops at it", 70.0, 1.0, 60.0},
        {"before the in point stops 0.05 after it", 0.5, 1.0, 1.05},
        {"no in point: at least 0.05", -1.0, std::nullopt, 0.05},
        {"the minimum wins over the clip's end", 70.0, 59.99, 60.04},
    };
    for (const Case& c : outs)
        EXPECT_NEAR(trim_draft::clampedOut(c.wanted, c.other, 60.0), c.expected, kTolerance) << c.name;
}

TEST(TrimDraft, NudgesMoveOneEdgeHalfASecondWithinTheClip) {
    struct Case {
        const char* name;
        double in, out, duration;
        Edge edge;
        double step;
        std::optional<std::pair<double, double>> expected;
    };
    // The step comes from the code under test while the expected values assume 0.5, so changing
    // the constant fails this table.
    const double s = trim_draft::kNudgeStep;
    // A nudge is refused when 0.05 s or less would remain: 2.55 - 0.5 leaves 0.05 after the in
    // point at 2.0, whereas 2.6 - 0.5 leaves 0.1 and is kept. The out point is also held to the
    // duration when the in point is the edge that moves.
    const std::vector<Case> cases = {
        {"In -0.5s", 2.0, 5.0, 60, Edge::in, -s, std::pair{1.5, 5.0}},
        {"In +0.5s", 2.0, 5.0, 60, Edge::in, s, std::pair{2.5, 5.0}},
        {"Out -0.5s", 2.0, 5.0, 60, Edge::out, -s, std::pair{2.0, 4.5}},
        {"Out +0.5s", 2.0, 5.0, 60, Edge::out, s, std::pair{2.0, 5.5}},
        {"In -0.5s from 0.2 stops at 0", 0.2, 5.0, 60, Edge::in, -s, std::pair{0.0, 5.0}},
        {"Out +0.5s near the end stops at the duration", 2.0, 9.8, 10, Edge::out, s, std::pair{2.0, 10.0}},
        {"In +0.5s on a 0.5 s subclip refused", 2.0, 2.5, 60, Edge::in, s, std::nullopt},
        {"Out -0.5s on a 0.55 s subclip refused (0.05 left)", 2.0, 2.55, 60, Edge::out, -s, std::nullopt},
        {"Out -0.5s on a 0.6 s subclip kept", 2.0, 2.6, 60, Edge::out, -s, std::pair{2.0, 2.1}},
        {"an out point past a shortened clip is pulled in", 2.0, 12.0, 10, Edge::in, s, std::pair{2.5, 10.0}},
        {"a clip of no duration refuses", 0.0, 1.0, 0, Edge::in, -s, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = trim_draft::nudged(c.in, c.out, c.duration, c.edge, c.step);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_NEAR(got->first, c.expected->first, kTolerance) << c.name;
        EXPECT_NEAR(got->second, c.expected->second, kTolerance) << c.name;
    }
}

TEST(TrimDraft, ApplyNeedsBothEdgesMoreThanTheMinimumApart) {
    struct Case {
        const char* name;
        std::optional<double> in, out;
        bool canApply;
    };
    // The limit is strict, and 1.05 - 1.0 comes out slightly above 0.05 in doubles, so comparing
    // the plain difference with 0.05 would accept the case that must be refused.
    const std::vector<Case> cases = {
        {"both set, apart", 1.0, 2.0, true},
        {"no in point", std::nullopt, 2.0, false},
        {"no out point", 1.0, std::nullopt, false},
        {"exactly 0.05 apart", 1.0, 1.05, false},
        {"just over 0.05 apart", 1.0, 1.0501, true},
        {"out before in", 2.0, 1.0, false},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 2.0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_draft::canApply(c.in, c.out), c.canApply) << c.name;
}

TEST(TrimDraft, ADraftIsChangedWhenAnEdgeMovedMoreThanAMillisecond) {
    struct Case {
        const char* name;
        std::optional<double> in, out;
        bool changed;
        std::pair<double, double> effective;
    };
    const std::vector<Case> cases = {
        {"no drafts: the stored range", std::nullopt, std::nullopt, false, {1.0, 4.0}},
        {"drafts equal to the stored range", 1.0, 4.0, false, {1.0, 4.0}},
        {"within a millisecond", 1.0009, 3.9991, false, {1.0009, 3.9991}},
        {"in moved", 1.5, std::nullopt, true, {1.5, 4.0}},
        {"out moved", std::nullopt, 4.002, true, {1.0, 4.002}},
    };
    const Subclip s = stored(1.0, 4.0);
    for (const Case& c : cases) {
        EXPECT_EQ(trim_draft::isChanged(s, c.in, c.out), c.changed) << c.name;
        // Compared exactly, because a draft value passes through without arithmetic. Even a draft
        // too close to count as a change is returned: 1.0009 stays 1.0009 and is not snapped back
        // to 1.0.
        EXPECT_EQ(trim_draft::effective(s, c.in, c.out), c.effective) << c.name;
    }
}

}  // namespace
}  // namespace dorvik
