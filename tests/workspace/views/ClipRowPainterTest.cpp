#include "workspace/views/ClipRowPainter.h"

#include "kit/views/Style.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace dorvik;
using Kind = clip_row::Badge::Kind;

namespace {

// A well-judged clip: five stars, a favourite with speech, kept and reviewed, with subclips; `fullest` adds
// the reject mark and an HD copy, every badge there is.
clip_row::Display busyRow(bool large, bool fullest = false) {
    clip_row::Display d;
    d.fileName = "A001_C002_0412XY.MOV";
    d.duration = "12:04";
    d.large = large;
    d.badges = {{Kind::stars, "\u2605\u2605\u2605\u2605\u2605"},
                {Kind::favorite, {}},
                {Kind::speech, {}},
                {Kind::letter, "S"},
                {Kind::letter, "R"},
                {Kind::subclipCount, "2 subclips"}};
    if (fullest) {
        d.badges.insert(d.badges.end() - 1, {{Kind::letter, "X"}, {Kind::hd, "HD"}});
        d.badges.back().text = "12 subclips";
    }
    return d;
}

bool inside(const QRectF& inner, const QRectF& outer) { return outer.adjusted(-0.01, -0.01, 0.01, 0.01).contains(inner); }

}  // namespace

// Rows are laid out for list widths from the narrowest column to the widest: nothing may stick out of
// its row, badges keep their order (a clip with every badge may lose its last ones in a narrow column),
// and from the column's usual width on a busy clip's whole badge row and a readable part of the name are
// there.
TEST(ClipRowPainter, RowsFitTheColumnFromItsNarrowestToItsWidest) {
    TextScaler scaler;
    const ClipRowPainter painter(&scaler);
    const struct {
        double width;
        bool large;
        bool everyBadgeShown;
    } cases[] = {
        {152, false, false}, {152, true, false},  // 160 less the scroll bar
        {212, false, true},  {212, true, true},   // the usual 220
        {372, false, true},  {372, true, true},   // 380
    };
    for (const auto& c : cases)
      for (bool fullest : {false, true}) {
        const clip_row::Display display = busyRow(c.large, fullest);
        const QRectF row(0, 100, c.width, painter.height(c.width, c.large));
        const ClipRowPainter::Geometry g = painter.geometry(row, display);
        SCOPED_TRACE(testing::Message() << c.width << (c.large ? " card" : " compact") << (fullest ? " fullest" : ""));
        EXPECT_TRUE(inside(g.content, row));
        for (const QRectF& part : {g.thumbnail, g.duration, g.fileName, g.badges}) EXPECT_TRUE(inside(part, g.content));
        EXPECT_FALSE(g.fileName.intersects(g.thumbnail));
        EXPECT_FALSE(g.badges.intersects(g.thumbnail));
        EXPECT_FALSE(g.duration.intersects(g.fileName) || g.duration.intersects(g.badges));
        const QRectF covered = g.duration.intersected(g.thumbnail);
        EXPECT_LE(covered.width() * covered.height(), g.thumbnail.width() * g.thumbnail.height() / 4)
            << "the duration label leaves most of the thumbnail to see";
        EXPECT_LE(g.duration.bottom(), row.bottom());
        if (!c.large) {
            EXPECT_LE(g.thumbnail.width(), 96);
            EXPECT_GE(g.thumbnail.width(), 56);
        }

        const auto placed = painter.badgeLayout(g.badges, display.badges);
        ASSERT_EQ(placed.size(), display.badges.size());
        QPointF last(-1, -1);
        bool gone = false;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (placed[i].rect.isEmpty()) {
                gone = true;
                continue;
            }
            EXPECT_FALSE(gone) << "a badge after one left out: " << i;
            EXPECT_TRUE(inside(placed[i].rect, g.badges)) << i;
            const QPointF at = placed[i].rect.center();
            EXPECT_TRUE(at.y() > last.y() + 1 || (std::abs(at.y() - last.y()) <= 1 && at.x() > last.x())) << i;
            last = at;
        }
        if (c.everyBadgeShown && !fullest) {
            EXPECT_FALSE(gone);
            EXPECT_EQ(placed.front().text, QString::fromUtf8("\u2605\u2605\u2605\u2605\u2605"));
            EXPECT_EQ(placed.back().text, "2 subclips");
            EXPECT_GE(g.fileName.width(), 108);
        }
      }
}

TEST(ClipRowPainter, AWideCompactRowKeepsTheFullThumbnailAndEveryRowTheSameHeight) {
    TextScaler scaler;
    const ClipRowPainter painter(&scaler);
    const double width = 372;
    const QRectF row(0, 0, width, painter.height(width, false));
    EXPECT_EQ(painter.geometry(row, busyRow(false)).thumbnail.width(), 96);
    clip_row::Display bare = busyRow(false);
    bare.badges.clear();
    EXPECT_EQ(painter.geometry(row, bare).badges, painter.geometry(row, busyRow(false)).badges)
        << "the badge area does not depend on the clip, so every compact row has one height";
}
