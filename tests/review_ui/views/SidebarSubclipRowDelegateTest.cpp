/*
 * Tests the sidebar row delegate, mostly without a view: rows are model items that carry a
 * row::Entry under EntryRole, and the fixture hands the delegate style options and mouse releases
 * made by hand. Signal spies show what a click turned into, and geometry() tells where the parts
 * of a row lie. The confirmation callback records the title it is asked about and answers with
 * `agree`, so a test sets that flag before it clicks. The thumbnail test uses a real list view,
 * together with a clock that moves only when the test advances it.
 */
#include "review_ui/views/SidebarSubclipRowDelegate.h"

#include "kit/views/Style.h"
#include "review/ReviewTestClips.h"
#include "review/ThumbnailCache.h"
#include "store/ManualClock.h"
#include "support/TempFiles.h"

#include <QFontMetricsF>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvik;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace row = dorvik::sidebar_subclip_row;

namespace {

struct DelegateFixture : ::testing::Test {
    ThumbnailCache cache;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    TextScaler scaler;
    std::vector<std::string> asked;
    bool agree = false;
    // The delegate's initializer uses the cache, clock and scaler, and the callback uses `asked`
    // and `agree`. Members are built in declaration order and destroyed in reverse, so these have
    // to stay above the delegate.
    SidebarSubclipRowDelegate delegate{cache, clock, &scaler, [this](const row::Entry& e) {
                                           asked.push_back(e.title);
                                           return agree;
                                       }};
    QStandardItemModel model;

    QModelIndex add(row::Entry entry) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(entry), SidebarSubclipRowDelegate::EntryRole);
        // The model takes ownership of the item here. The index must be read afterwards, since an
        // item outside a model has no valid index.
        model.appendRow(item);
        return item->index();
    }
    static row::Entry entry(row::Style style = row::Style::inlineUnderParent, bool deletable = true) {
        const auto [parent, s] = review_test::subclipThree(80);
        // Of the three state flags only the last one varies: it says whether the row may be
        // deleted.
        return row::makeEntry(nullptr, parent, s, style, {false, false, deletable});
    }
    QStyleOptionViewItem option(bool hovering) const {
        QStyleOptionViewItem o;
        // With the rectangle at the origin, row and view coordinates are the same, so points from
        // geometry() can be clicked unchanged.
        o.rect = QRect(0, 0, 360, 80);
        if (hovering) o.state |= QStyle::State_MouseOver;
        return o;
    }
    bool click(const QModelIndex& index, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, modifiers);
        // Sends the release alone, with an option that is not hovered. The delegate must therefore
        // find the delete button from the click position, without relying on the hover flag. The
        // result is true when the delegate handled the event.
        return delegate.editorEvent(&release, &model, option(false), index);
    }
};

}  // namespace

TEST_F(DelegateFixture, ClicksRouteByModifiersAndWithoutAHandlerAllSelect) {
    const QModelIndex index = add(entry());
    QSignalSpy selects(&delegate, &SidebarSubclipRowDelegate::selectRequested);
    QSignalSpy taps(&delegate, &SidebarSubclipRowDelegate::modifiedTap);
    const QPointF inside(200, 20);
    EXPECT_TRUE(click(index, inside));
    EXPECT_TRUE(click(index, inside, Qt::ControlModifier));
    EXPECT_TRUE(click(index, inside, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(click(index, inside, Qt::AltModifier));
    // Four clicks make two taps and two selections: Control toggles, Shift extends a range and
    // wins over Control when both are held, while Alt counts as a plain click.
    ASSERT_EQ(taps.count(), 2);
    EXPECT_EQ(taps[0][1].value<row::TapModifier>(), row::TapModifier::toggle);
    EXPECT_EQ(taps[1][1].value<row::TapModifier>(), row::TapModifier::range);
    EXPECT_EQ(selects.count(), 2);

    delegate.setModifiedTapEnabled(false);
    // With modified taps switched off, a Shift click falls back to a selection: three selections,
    // and still two taps.
    EXPECT_TRUE(click(index, inside, Qt::ShiftModifier));
    EXPECT_EQ(selects.count(), 3);
    EXPECT_EQ(taps.count(), 2);
}

TEST_F(DelegateFixture, DeleteButtonOnlyUnderThePointerAndOnlyAfterConfirmation) {
    const QModelIndex deletable = add(entry());
    const QModelIndex fixed = add(entry(row::Style::inlineUnderParent, false));
    EXPECT_TRUE(delegate.geometry(option(false), entry()).deleteButton.isEmpty()) << "not hovering";
    EXPECT_TRUE(delegate.geometry(option(true), entry(row::Style::flat, false)).deleteButton.isEmpty())
        << "no delete handler";
    // The button exists only in the hovered geometry. Its centre is reused below for rows of the
    // same style and size, where it lies at the same place.
    const QRectF button = delegate.geometry(option(true), entry()).deleteButton;
    ASSERT_FALSE(button.isEmpty());

    QSignalSpy deletes(&delegate, &SidebarSubclipRowDelegate::deleteRequested);
    QSignalSpy selects(&delegate, &SidebarSubclipRowDelegate::selectRequested);
    click(deletable, button.center());
    // The entry's subclip shows its numbered title, and one click asks exactly once.
    EXPECT_EQ(asked, std::vector<std::string>{"Subclip 3"});
    EXPECT_EQ(deletes.count(), 0) << "Cancel changes nothing";
    agree = true;
    click(deletable, button.center());
    EXPECT_EQ(deletes.count(), 1);
    // Neither the refused nor the confirmed delete click may select the row as well.
    EXPECT_EQ(selects.count(), 0);
    // Same point, but this row offers no delete, so nobody is asked and the count of questions
    // stays at two from the earlier clicks.
    click(fixed, button.center());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(selects.count(), 1) << "a row without delete takes the click as a plain one";
}

TEST_F(DelegateFixture, StylesSetIndentThumbnailAndLines) {
    const auto inlined = delegate.geometry(option(false), entry(row::Style::inlineUnderParent));
    const auto flat = delegate.geometry(option(false), entry(row::Style::flat));
    EXPECT_EQ(inlined.connector.left(), 34);  // 10 points of padding and 24 of indent
    EXPECT_EQ(inlined.connector.width(), 2);
    // The connector ends at 34 + 2 = 36 and the thumbnail starts 8 points after it. 80 by 45 is
    // 16:9, as is the flat style's 112 by 63.
    EXPECT_EQ(inlined.thumbnail, QRectF(44, 6, 80, 45));
    EXPECT_TRUE(inlined.fileName.isEmpty());
    EXPECT_TRUE(flat.connector.isEmpty());
    EXPECT_EQ(flat.thumbnail, QRectF(20, 6, 112, 63));
    EXPECT_FALSE(flat.fileName.isEmpty());
    EXPECT_TRUE(inlined.marks.isEmpty()) << "no rating, favourite, speech or export mark";
}

// From the narrowest list column to the widest, the range shows whole inside the row, on one line or
// broken after its arrow, and the thumbnail stays clear of the text.
TEST_F(DelegateFixture, ARowOfAnyListWidthShowsTheWholeRange) {
    // This has to be the font the delegate uses for the range, or the widths compared below mean
    // nothing. A change of font there must be repeated here.
    const QFontMetricsF metrics(scaler.font(12, QFont::Normal, FontDesign::monospaced));
    for (const row::Style style : {row::Style::inlineUnderParent, row::Style::flat})
        for (const int width : {152, 212, 250, 372}) {
            const row::Entry e = entry(style);
            QStyleOptionViewItem o = option(false);
            o.rect.setWidth(width);
            const auto g = delegate.geometry(o, e);
            const auto [in, out] = row::rangeParts(e.range);
            // On two lines the wider half decides the width needed; on one line it is the whole
            // text with its arrow.
            const double needed = g.rangeOnTwoLines ? std::max(metrics.horizontalAdvance(QString::fromStdString(in)),
                                                               metrics.horizontalAdvance(QString::fromStdString(out)))
                                                    : metrics.horizontalAdvance(QString::fromStdString(e.range));
            SCOPED_TRACE(testing::Message() << width << (style == row::Style::flat ? " flat" : " inline"));
            EXPECT_GE(g.range.width(), needed);
            EXPECT_LE(g.range.right(), width);
            EXPECT_FALSE(g.thumbnail.intersects(g.range) || g.thumbnail.intersects(g.title));
            EXPECT_GE(g.range.height(), (g.rangeOnTwoLines ? 2 : 1) * metrics.height());
            // The option carries the narrowed width, so the height is the one for this width. The
            // entry is added to the model only because sizeHint needs an index.
            const int height = delegate.sizeHint(o, add(e)).height();
            EXPECT_LE(std::max(g.range.bottom(), g.thumbnail.bottom()), height);
        }
    EXPECT_FALSE(delegate.geometry(option(false), entry()).rangeOnTwoLines) << "a wide row keeps it on one line";
}

TEST_F(DelegateFixture, ThumbnailShowsTheParentThenTheSubclipsOwnFileAndCachesBoth) {
    test::TempDir dir;
    row::Entry e = entry();
    e.thumbnail.primary = dir / "subclip-thumbs" / "S1.jpg";
    e.thumbnail.fallback = dir / "thumbnails" / "C1.jpg";
    fs::create_directories(dir / "subclip-thumbs");
    fs::create_directories(dir / "thumbnails");
    // The two pictures differ in colour and shape, so the width of 100 alone tells later which
    // file is being shown.
    QImage parent(160, 90, QImage::Format_RGB32), own(100, 100, QImage::Format_RGB32);
    parent.fill(Qt::blue);
    own.fill(Qt::red);
    // Only the fallback is on disk at first; the primary path has its folder but no file until
    // later.
    ASSERT_TRUE(parent.save(QString::fromStdString(e.thumbnail.fallback->string())));
    add(e);
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(360, 200);
    view.show();
    // Both spies are attached before the first wait, so the arrival of either picture is counted.
    QSignalSpy changed(&delegate, &SidebarSubclipRowDelegate::thumbnailChanged);
    QSignalSpy relayout(&delegate, &QAbstractItemDelegate::sizeHintChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.image(e).isNull(); }, 5000));
    EXPECT_GT(delegate.image(e).pixelColor(10, 10).blue(), 200) << "the parent's thumbnail first";
    EXPECT_EQ(delegate.geometry(option(false), e).thumbnail.size(), QSizeF(80, 45));

    ASSERT_TRUE(own.save(QString::fromStdString(e.thumbnail.primary->string())));
    // The delegate works with the test's clock, which nothing else moves. The wait below then runs
    // the event loop for the file read itself.
    clock->advanceBy(300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.image(e).width() == 100; }, 5000));
    // The width stays 80 and the height follows the picture: 80 * 90 / 160 = 45 for the parent, 80
    // * 100 / 100 = 80 for this one. That is why a new picture can change the row's height.
    EXPECT_EQ(delegate.geometry(option(false), e).thumbnail.size(), QSizeF(80, 80)) << "square image, square frame";
    EXPECT_GE(changed.count(), 2);
    EXPECT_GE(relayout.count(), 2) << "the view lays the row out again for each new image";
    EXPECT_FALSE(cache.cached(*e.thumbnail.primary).isNull()) << "both files are held, each under its own name";
    EXPECT_FALSE(cache.cached(*e.thumbnail.fallback).isNull());
}
