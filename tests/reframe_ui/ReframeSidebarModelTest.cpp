/*
 * Checks the plain functions behind the sidebar: which clips a filter shows, how rows are listed
 * and ordered, the texts drawn for them, how a row is highlighted and what a click with a modifier
 * key means. They need no store or view, so each test builds its clips and subclips by hand and
 * compares the results, mostly from tables.
 */
#include "reframe_ui/ReframeSidebarModel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvik;
using namespace dorvik::reframe_sidebar;

namespace {

VideoItem clip(const std::string& id, bool selected = false, std::vector<Subclip> subclips = {}) {
    VideoItem v;
    v.id = id;
    v.fileName = id + ".mov";
    v.selectedForExport = selected;
    v.subclips = std::move(subclips);
    return v;
}

Subclip sub(const std::string& id, int64_t index, bool selected = false, std::optional<std::string> label = {}) {
    Subclip s;
    s.id = id;
    s.creationIndex = index;
    s.selectedForExport = selected;
    s.label = std::move(label);
    return s;
}

// Keeps the order of the clips, so a comparison also checks that filtering does not reorder them.
std::vector<std::string> ids(const std::vector<ClipList::Ptr>& clips) {
    std::vector<std::string> out;
    for (const ClipList::Ptr& c : clips) out.push_back(c->id);
    return out;
}

}  // namespace

TEST(ReframeSidebar, FiltersCountsAndEmptyTexts) {
    const ClipList none;
    EXPECT_EQ(countText(visibleClips(none, Filter::all).size()), "0");
    EXPECT_EQ(emptyText(Filter::all), "No clips imported yet.");
    EXPECT_EQ(emptyText(Filter::selects), "No selects yet. Mark clips with S in Review.");
    EXPECT_EQ(filterLabel(Filter::all), "All");
    EXPECT_EQ(filterLabel(Filter::selects), "Selects");

    // R is both selected and rejected, and rejection wins: it is missing under either filter.
    VideoItem rejected = clip("R", true);
    rejected.rejected = true;
    const ClipList videos = {clip("A"), clip("B", true), clip("C", false, {sub("c1", 1), sub("c2", 2, true)}),
                             clip("D", false, {sub("d1", 1)}), rejected};
    EXPECT_EQ(ids(visibleClips(videos, Filter::all)), (std::vector<std::string>{"A", "B", "C", "D"}));
    const auto selects = visibleClips(videos, Filter::selects);
    // C is not selected itself but shows up because its subclip c2 is; D has only an unselected
    // subclip and stays out.
    EXPECT_EQ(ids(selects), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(countText(selects.size()), "2");
    // A shown clip lists every subclip, selected or not.
    const auto list = rows(selects);
    // The rows are B, C, c1 and c2, so each clip comes right before its own subclips.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].item(), (ReframeSelectionItem{"C", "c1"}));
    EXPECT_EQ(list[3].item(), (ReframeSelectionItem{"C", "c2"}));
}

// Seconds are cut, not rounded, so 59.9 gives 0:59. Minutes run on past the hour: 3725 = 62 * 60 +
// 5 gives 62:05. A duration that is zero, negative, infinite or not a number has no useful text
// and becomes a dash.
TEST(ReframeSidebar, DurationsRangesAndNames) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Duration {
        double seconds;
        QString text;
    } durations[] = {{0, "\u2014"}, {-3, "\u2014"}, {inf, "\u2014"}, {nan, "\u2014"}, {59.9, "0:59"}, {3725, "62:05"},
                     {60, "1:00"}};
    for (const Duration& d : durations) EXPECT_EQ(durationText(d.seconds), d.text) << d.seconds;

    Subclip s = sub("s", 0);
    s.inSeconds = -1;
    s.outSeconds = 12.5;
    // A range treats bad ends differently from a duration: the negative start and the infinite end
    // each become 0:00 instead of a dash.
    EXPECT_EQ(subclipRangeText(s), "0:00 \u2013 0:12");
    s.outSeconds = inf;
    EXPECT_EQ(subclipRangeText(s), "0:00 \u2013 0:00");
    // Numbered as the store numbers them, from 1, like every other screen.
    EXPECT_EQ(subclipName(sub("s", 1, false, std::string())), "Subclip 1");
    EXPECT_EQ(subclipName(sub("s", 3)), "Subclip 3");
    EXPECT_EQ(subclipName(sub("s", 2, false, std::string("Best take"))), "Best take");
}

// tieA and tieB share index 2 and must keep their stored order, so the sort has to be a stable
// one; otherwise the two rows could swap places.
TEST(ReframeSidebar, SubclipsInCreationOrderKeepingTies) {
    const VideoItem c = clip("C", false, {sub("late", 5), sub("tieA", 2), sub("early", 1), sub("tieB", 2)});
    std::vector<std::string> order;
    for (const Subclip* s : orderedSubclips(c)) order.push_back(s->id);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "tieA", "tieB", "late"}));
}

// A clip's own row is open only while no subclip is active. With a1 active, the row of A drops to
// its multi-selection mark. A selected subclip does not mark its parent either: b1 is in the set,
// but the row of B stays plain.
TEST(ReframeSidebar, HighlightsOpenRowBeforeMultiSelection) {
    const std::set<ReframeSelectionItem> multi = {{"A", std::nullopt}, {"B", "b1"}};
    const std::optional<std::string> none;
    struct Case {
        ReframeSelectionItem row;
        std::optional<std::string> selected, active;
        Highlight want;
    } cases[] = {
        {{"A", std::nullopt}, "A", none, Highlight::open},                // open and a member: open wins
        {{"A", std::nullopt}, "A", std::string("a1"), Highlight::multiSelected},  // a subclip of it is open
        {{"A", "a1"}, "A", std::string("a1"), Highlight::open},
        {{"B", "b1"}, "A", none, Highlight::multiSelected},
        {{"B", std::nullopt}, "A", none, Highlight::none},
        {{"C", std::nullopt}, none, none, Highlight::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(highlight(c.row, c.selected, c.active, multi), c.want) << c.row.videoId;
}

// Shift is looked at before Ctrl, so both together extend a range. Alt, Meta and the keypad flag
// have no meaning of their own here and act like a plain click.
TEST(ReframeSidebar, ClickModifiersWithCtrlForCommand) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        ReframeTapModifier want;
    } cases[] = {
        {Qt::NoModifier, ReframeTapModifier::replace},
        {Qt::ShiftModifier, ReframeTapModifier::range},
        {Qt::ShiftModifier | Qt::ControlModifier, ReframeTapModifier::range},
        {Qt::ControlModifier, ReframeTapModifier::toggle},
        {Qt::AltModifier, ReframeTapModifier::replace},
        {Qt::MetaModifier, ReframeTapModifier::replace},
        {Qt::KeypadModifier, ReframeTapModifier::replace},
    };
    for (const Case& c : cases) EXPECT_EQ(tapModifier(c.modifiers), c.want) << int(c.modifiers);
}
