/*
 * Pins down the values a subclip row in the sidebar is drawn from, without creating a widget.
 * Style metrics, click routing, thumbnail sizing and range wrapping are tested as plain functions
 * on literal input. makeEntry then gathers a clip, a subclip, a style and some flags into one
 * entry of texts and marks, and the delete wording is built from such an entry's title. The layout
 * figures are exact, so changing a size in the model means changing it here as well.
 */
#include "review_ui/SidebarSubclipRowModel.h"

#include "review/ReviewTestClips.h"

#include <gtest/gtest.h>

using namespace dorvik;
namespace row = dorvik::sidebar_subclip_row;

TEST(SidebarSubclipRow, StylesDifferInIndentThumbnailTitleAndFileNameLine) {
    const auto inlined = row::metrics(row::Style::inlineUnderParent);
    const auto flat = row::metrics(row::Style::flat);
    EXPECT_EQ(inlined.extraLeadingPadding, 24);
    EXPECT_TRUE(inlined.connectorBar);
    EXPECT_EQ(inlined.thumbnailMaxSide, 80);
    EXPECT_EQ(inlined.titleSize, 12);
    EXPECT_FALSE(inlined.parentFileNameLine);
    EXPECT_EQ(flat.extraLeadingPadding, 10);
    EXPECT_FALSE(flat.connectorBar);
    EXPECT_EQ(flat.thumbnailMaxSide, 112);
    EXPECT_EQ(flat.titleSize, 13);
    EXPECT_TRUE(flat.parentFileNameLine);
}

TEST(SidebarSubclipRow, ModifiedClicksRouteShiftBeforeCtrl) {
    using A = row::TapAction;
    // Shift wins when Ctrl is held too, and Alt or Meta count as a plain click. Without a handler
    // even Shift and Ctrl fall back to select, so such a click still does something.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool handler;
        A action;
    } cases[] = {
        {Qt::ShiftModifier | Qt::ControlModifier, true, A::range},
        {Qt::ShiftModifier, true, A::range},
        {Qt::ControlModifier, true, A::toggle},
        {Qt::AltModifier, true, A::select},
        {Qt::MetaModifier, true, A::select},
        {Qt::NoModifier, true, A::select},
        {Qt::ShiftModifier, false, A::select},
        {Qt::ControlModifier, false, A::select},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row::tapAction(c.modifiers, c.handler), c.action) << c.modifiers.toInt() << " " << c.handler;
}

TEST(SidebarSubclipRow, ThumbnailFrameFollowsTheImageAspect) {
    // The longer side takes maxSide and the other follows the aspect: 1080 × 1920 at 112 gives 112
    // × 1080 / 1920 = 63 wide. An image with a zero width or height gets a 16:9 frame, so the row
    // keeps a picture slot of normal shape.
    const struct {
        QSizeF image;
        double maxSide;
        QSizeF frame;
    } cases[] = {
        {{1920, 1080}, 80, {80, 45}},  {{1920, 1080}, 112, {112, 63}}, {{500, 500}, 112, {112, 112}},
        {{1080, 1920}, 112, {63, 112}}, {{}, 80, {80, 45}},             {{0, 100}, 112, {112, 63}},
    };
    for (const auto& c : cases) EXPECT_EQ(row::thumbnailFrame(c.image, c.maxSide), c.frame) << c.image.width();
}

// Widths as the list measures them: the whole range 154, its longer half 81, 8 between thumbnail and text.
TEST(SidebarSubclipRow, ANarrowRowShrinksTheThumbnailThenBreaksTheRangeAfterItsArrow) {
    // A range on one line leaves room − 8 − 154 for the thumbnail: 220 gives 58, but 196 gives 34,
    // below 48, so the range breaks. A broken range leaves room − 8 − 81, capped at maxSide: 151
    // gives 62, while 98 gives 9 and the thumbnail goes to 0. A maxSide that is itself below 48,
    // as in the last case, is still used in full.
    const struct {
        double room, maxSide;
        row::RangeFit fit;
    } cases[] = {
        {316, 80, {80, false}},  // a wide column
        {242, 80, {80, false}},  // exactly room for both
        {220, 80, {58, false}},  // the thumbnail gives way first
        {196, 80, {80, true}},   // no thumbnail of 48 leaves the range one line: break it, keep the thumbnail
        {151, 80, {62, true}},   // the usual column
        {98, 80, {0, true}},     // the narrowest column: the text before the picture
        {300, 112, {112, false}},
        {160, 40, {40, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(row::fitRange(c.room, c.maxSide, 8, 154, 81), c.fit) << c.room;
}

TEST(SidebarSubclipRow, RangeSplitsAfterItsArrow) {
    using Parts = std::pair<std::string, std::string>;
    // The arrow stays with the first part and the space after it is dropped. Text without an arrow
    // comes back whole, with an empty second part.
    EXPECT_EQ(row::rangeParts("00:01.50 \u2192 00:04.00"), (Parts{"00:01.50 \u2192", "00:04.00"}));
    EXPECT_EQ(row::rangeParts("00:01.50"), (Parts{"00:01.50", ""}));
}

TEST(SidebarSubclipRow, EntryTextsAndMarks) {
    // The binding holds its own copies, so the edits to parent and s further down stay within this
    // test.
    auto [parent, s] = review_test::subclipThree(3725.25);
    auto e = row::makeEntry(nullptr, parent, s, row::Style::flat, {});
    EXPECT_EQ(e.title, "Subclip 3");
    EXPECT_FALSE(e.hasLabel);
    // Minutes do not wrap into hours: 3725.25 s is 62 × 60 + 5.25, hence 62:05.25.
    EXPECT_EQ(e.range, "01:15.50 \u2192 62:05.25");
    EXPECT_EQ(e.stars, "");
    EXPECT_FALSE(e.favorite || e.speech || e.exportMark || e.deletable);
    EXPECT_EQ(e.parentFileName, "A001_C003.mov");
    EXPECT_EQ(e.thumbnail, subclip_thumbnail::Location{}) << "no project, no thumbnail files";

    s.label = "Interview";
    s.rating = 5;
    s.favorite = true;
    s.selectedForExport = true;
    parent.hasSpeech = true;
    e = row::makeEntry(nullptr, parent, s, row::Style::inlineUnderParent, {true, true, true});
    EXPECT_EQ(e.title, "Interview");
    EXPECT_TRUE(e.hasLabel);
    EXPECT_EQ(e.stars, "\u2605\u2605\u2605\u2605\u2605");
    EXPECT_TRUE(e.favorite && e.speech && e.exportMark && e.isSelected && e.inMultiSelection && e.deletable);
    // The speech mark comes from the parent clip, not from the subclip, so clearing it there is
    // enough.
    parent.hasSpeech = false;
    EXPECT_FALSE(row::makeEntry(nullptr, parent, s, row::Style::flat, {}).speech);
}

TEST(SidebarSubclipRow, DeleteConfirmationNamesTheSubclipAndClaimsNoFinality) {
    Subclip s;
    s.creationIndex = 3;
    // The lambda captures s by reference, so the second call sees the label set in between.
    const auto text = [&] { return row::deleteInformativeText(row::makeEntry(nullptr, VideoItem{}, s, {}, {}).title); };
    EXPECT_EQ(text(), "Removes \"Subclip 3\" from the project. The source clip is unaffected.");
    s.label = "Intro";
    EXPECT_EQ(text(), "Removes \"Intro\" from the project. The source clip is unaffected.");
    // Deleting a subclip is one undoable store edit, so neither text may say otherwise.
    EXPECT_STREQ(row::kDeleteToolTip, "Delete this subclip. This can be undone.");
    EXPECT_EQ(std::string(row::kDeleteToolTip).find("can't"), std::string::npos);
}
