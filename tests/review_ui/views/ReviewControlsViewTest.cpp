/*
 * Drives the star rating, the flag button and the tags editor with simulated clicks and keys, and
 * checks the signals they send and the state they show. For the rating and the flag, a click sends
 * a request and leaves the shown value alone until the owner calls setRating or setOn. The tags
 * editor reports added and removed tags by signal, and one test plays the owner by passing the
 * shortened list back through setTags. Child widgets are found by object name, so renaming one
 * breaks these lookups.
 */
#include "review_ui/views/ShotHelpers.h"
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "review_ui/views/FlagButton.h"
#include "review_ui/views/StarRating.h"
#include "review_ui/views/TagsEditor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {

QToolButton* star(StarRating& r, int n) { return r.findChild<QToolButton*>(QStringLiteral("star%1").arg(n)); }

// Counts a chip only while it is visible, so one that is hidden but still a child of the editor is
// left out. A chip is visible only when its parents are too, so the editor must be shown first.
QList<QWidget*> chips(TagsEditor& e) {
    QList<QWidget*> out;
    for (QWidget* w : e.findChildren<QWidget*>(QStringLiteral("tagChip")))
        if (w->isVisible()) out << w;
    return out;
}

}  // namespace

TEST(StarRatingView, ClicksReportTheChosenRatingWithoutChangingTheShownOne) {
    TextScaler scaler;
    StarRating stars(&scaler);
    stars.setRating(3);
    stars.show();
    QSignalSpy chosen(&stars, &StarRating::ratingChosen);
    // The shown rating stays 3 throughout, so clicking star 3 asks for 0 (clear), while stars 5
    // and 1 ask for 5 and 1. The clear button then asks for 0 as well.
    for (int n : {3, 5, 1}) QTest::mouseClick(star(stars, n), Qt::LeftButton);
    QTest::mouseClick(stars.findChild<QToolButton*>(QStringLiteral("clearRating")), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 4);
    EXPECT_EQ(chosen[0][0].toInt(), 0);
    EXPECT_EQ(chosen[1][0].toInt(), 5);
    EXPECT_EQ(chosen[2][0].toInt(), 1);
    EXPECT_EQ(chosen[3][0].toInt(), 0);
    // Still three filled (selected) stars until the owner passes a new rating.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(star(stars, n)->isChecked(), n <= 3) << n;
}

TEST(StarRatingView, ClearButtonOnlyWithARatingAndLabelsForEveryStar) {
    TextScaler scaler;
    StarRating stars(&scaler);
    stars.show();
    QToolButton* clear = stars.findChild<QToolButton*>(QStringLiteral("clearRating"));
    EXPECT_FALSE(clear->isVisible());
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(star(stars, n)->isChecked());
    stars.setRating(5);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->accessibleName(), "Clear rating");
    EXPECT_EQ(clear->toolTip(), "Clear rating (0 key)");
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(star(stars, n)->isChecked());
    EXPECT_EQ(star(stars, 1)->accessibleName(), "Rate 1 star");
    EXPECT_EQ(star(stars, 4)->toolTip(), "Rate 4 stars");
    review_test::render(stars, "star-rating");
}

TEST(FlagButtonView, ClickAsksForATogglePaintsTheActiveColourWhileOn) {
    TextScaler scaler;
    FlagButton flag(QStringLiteral("Favorite"), QStringLiteral("heart.fill"), QStringLiteral("F"),
                    style::appAccentColor(), &scaler);
    EXPECT_EQ(flag.toolTip(), "Favorite (F)");
    // Without a shortcut the tooltip is the bare label, with no empty brackets after it.
    FlagButton plain(QStringLiteral("Speech"), QStringLiteral("waveform"), std::nullopt, style::appAccentColor(),
                     &scaler);
    EXPECT_EQ(plain.toolTip(), "Speech");

    flag.resize(flag.sizeHint());
    flag.show();
    QSignalSpy asked(&flag, &FlagButton::toggleRequested);
    QTest::mouseClick(&flag, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(flag.isOn());
    EXPECT_FALSE(flag.isChecked());

    const QPoint inside(flag.width() / 2, 3);  // above the text, inside the capsule
    const QImage off = review_test::render(flag, "flag-off");
    // Shows that the sampled pixel differs while off, so the match after setOn(true) proves that
    // the fill changed.
    EXPECT_NE(off.pixelColor(inside).rgb(), style::appAccentColor().rgb());
    flag.setOn(true);
    const QImage on = review_test::render(flag, "flag-on");
    EXPECT_EQ(on.pixelColor(inside).rgb(), style::appAccentColor().rgb());
}

TEST(TagsEditorView, AddRuleTrimsReportsEmptiesAndKeepsFocus) {
    TextScaler scaler;
    TagsEditor editor(&scaler);
    editor.show();
    editor.activateWindow();
    QLineEdit* field = editor.findChild<QLineEdit*>(QStringLiteral("tagField"));
    QPushButton* add = editor.findChild<QPushButton*>(QStringLiteral("addTag"));
    EXPECT_EQ(field->placeholderText(), "Add tag…");
    EXPECT_FALSE(add->isVisible());
    QSignalSpy added(&editor, &TagsEditor::tagAdded);

    // Blanks show the button, but neither it nor Return adds anything, and the blanks stay.
    QTest::keyClicks(field, QStringLiteral("   "));
    // The button's visibility follows the raw text, not the trimmed text: three blanks are enough
    // to show it.
    EXPECT_TRUE(add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(added.size(), 0);
    EXPECT_EQ(field->text(), "   ");

    // The rejected blanks are still in the field, so the next text would otherwise be typed after
    // them.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  golden hour  "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0][0].toString(), "golden hour");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(add->isVisible());
    // focusWidget() gives the child that last took focus within the editor, so this does not
    // depend on the window being active.
    EXPECT_EQ(editor.focusWidget(), field);

    QTest::keyClicks(field, QStringLiteral("drone"));
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[1][0].toString(), "drone");
}

TEST(TagsEditorView, ChipsWrapCloseAndSurviveTheOwnerReplacingThemMidClick) {
    TextScaler scaler;
    TagsEditor editor(&scaler);
    editor.resize(220, 200);
    editor.show();
    EXPECT_TRUE(chips(editor).isEmpty());
    QWidget* area = editor.findChild<QWidget*>(QStringLiteral("tagChips"));
    EXPECT_FALSE(area->isVisible());

    // The owner stores the removal and passes the new list back while the chip's click still runs.
    QObject::connect(&editor, &TagsEditor::tagRemoved, &editor, [&](const QString& tag) {
        // This slot runs inside the tagRemoved emission, so setTags replaces the chips before the
        // clicked button's handler has returned. The editor must keep that button alive until
        // then.
        QStringList rest = editor.tags();
        rest.removeAll(tag);
        editor.setTags(rest);
    });
    editor.setTags({QStringLiteral("a"), QStringLiteral("a very long tag that is wider than the whole editor"),
                    QStringLiteral("b")});
    QApplication::processEvents();
    EXPECT_TRUE(area->isVisible());
    QList<QWidget*> shown = chips(editor);
    ASSERT_EQ(shown.size(), 3);
    // The wide chip takes a row of its own, unshrunk; the next starts a new row after it.
    EXPECT_EQ(shown[0]->y(), 0);
    EXPECT_GT(shown[1]->width(), area->width());
    EXPECT_EQ(shown[1]->x(), 0);
    // Rows are 6 pixels apart: with chips 20 high, the three rows would start at 0, 26 and 52.
    EXPECT_EQ(shown[1]->y(), shown[0]->height() + 6);
    EXPECT_EQ(shown[2]->x(), 0);
    EXPECT_EQ(shown[2]->y(), shown[1]->y() + shown[1]->height() + 6);
    // Gives the editor the height its wrapped rows need at this width before it is rendered.
    editor.resize(220, editor.heightForWidth(220));
    review_test::render(editor, "tags-editor");

    // Connected after the owner's slot, so the spy records the signal once the list has already
    // been replaced.
    QSignalSpy removed(&editor, &TagsEditor::tagRemoved);
    QTest::mouseClick(shown[0]->findChild<QToolButton*>(QStringLiteral("removeTag")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(editor.tags(), QStringList({QStringLiteral("a very long tag that is wider than the whole editor"),
                                          QStringLiteral("b")}));
    EXPECT_EQ(chips(editor).size(), 2);
}
