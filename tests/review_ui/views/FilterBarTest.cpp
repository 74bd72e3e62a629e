/*
 * Drives a real filter bar with clicks and typed keys, and checks both the ReviewState it writes
 * to and the texts it shows. Filters travel through the state in both directions: the chips, menus
 * and search field change it, and a change made in the state comes back to the widgets. The counts
 * do not travel that way. The bar is told them through setCounts, so the tests call it by hand
 * wherever its owner would after a filter changes the list.
 */
#include "review_ui/views/FilterBar.h"

#include "kit/views/Style.h"
#include "review/ReviewState.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace dorvik {
namespace {

// Each test gets a fresh state and a shown bar that starts with 12 of 12 clips. Widgets are looked
// up by chip text or object name, so renaming either in the bar breaks the lookups here.
class FilterBarTest : public ::testing::Test {
protected:
    FilterBarTest()
        : bar(state, 12, 12, [this] { ++added; }, [this] { ++removed; }, &scaler) {
        view_style::applyDarkPalette(&bar);
        bar.resize(900, bar.sizeHint().height());
        bar.show();
    }

    QToolButton* chip(const char* text) {
        for (auto* b : bar.findChildren<QToolButton*>())
            if (b->text() == QString::fromUtf8(text)) return b;
        ADD_FAILURE() << "no chip " << text;
        return nullptr;
    }
    QToolButton* button(const char* name) { return bar.findChild<QToolButton*>(name); }
    QString count() { return bar.findChild<QLabel*>("countText")->text(); }
    QLineEdit* search() { return bar.findChild<QLineEdit*>("searchField"); }
    // Triggers the menu entry directly and never opens the menu, whose popup would need an event
    // loop of its own.
    void choose(const char* menuButton, const char* entry) {
        for (QAction* a : button(menuButton)->menu()->actions())
            if (a->text() == QString::fromUtf8(entry)) return a->trigger();
        ADD_FAILURE() << "no entry " << entry;
    }
    // Asks whether the widget would show if the bar did, so the answer does not depend on the
    // bar's own window.
    bool shown(QWidget* w) { return w->isVisibleTo(&bar); }
    // Saves the bar for a person to look at when DORVIK_SCREENSHOTS names a folder.
    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QCoreApplication::sendPostedEvents();  // lays the rows out again for the new texts
        bar.grab().save(folder + "/" + name + ".png");
    }

    // The bar comes last because it is built with the state, the scaler and callbacks that touch
    // the counters. Members are built in this order and destroyed in reverse, so all of these
    // outlive it.
    ReviewState state;
    TextScaler scaler;
    int added = 0, removed = 0;
    FilterBar bar;
};

TEST_F(FilterBarTest, UnfilteredShowsAllLitAndThePlainCount) {
    EXPECT_TRUE(chip("All")->isChecked());
    for (const char* text : {"Unreviewed", "Favorites", "Selected", "Speech", "Subclips", "Show rejects"})
        EXPECT_FALSE(chip(text)->isChecked()) << text;
    EXPECT_EQ(count(), "12 clips");
    EXPECT_EQ(button("ratingMenu")->text(), "Rating");
    EXPECT_EQ(button("sortMenu")->text(), "Sort: Filename");
    EXPECT_EQ(search()->placeholderText(), "Search filenames, notes, labels, tags");
    EXPECT_FALSE(shown(button("clearSearch")));
    EXPECT_TRUE(shown(button("addToSelects")) && shown(button("removeFromSelects")));
    EXPECT_EQ(button("addToSelects")->toolTip(), "Mark every visible item with the export S flag");
    EXPECT_EQ(button("removeFromSelects")->toolTip(), "Clear the export S flag on every visible item");
    shoot("filterbar-unfiltered");

    // One clip takes the singular, and an empty project has its own text and no bulk buttons.
    bar.setCounts(1, 1);
    EXPECT_EQ(count(), "1 clip");
    bar.setCounts(0, 0);
    EXPECT_EQ(count(), "No clips yet");
    EXPECT_FALSE(shown(button("addToSelects")));
    shoot("filterbar-empty-project");
}

TEST_F(FilterBarTest, ChipsWriteTheStateAndAllClearsEverything) {
    chip("Favorites")->click();
    // The total stays 12 while 4 pass the filter, which switches the text from the plain count to
    // "4 of 12 visible".
    bar.setCounts(4, 12);
    EXPECT_TRUE(state.favoritesOnly());
    EXPECT_FALSE(chip("All")->isChecked());
    EXPECT_TRUE(chip("Favorites")->isChecked());
    EXPECT_EQ(count(), "4 of 12 visible");

    // Filters add up: each new one must leave those already set alone, so the favorites chip is
    // checked again after the typing.
    chip("Speech")->click();
    chip("Subclips")->click();
    choose("ratingMenu", "3★+");
    QTest::keyClicks(search(), "dawn");
    EXPECT_EQ(state.searchQuery(), "dawn");
    EXPECT_TRUE(chip("Favorites")->isChecked() && chip("Speech")->isChecked());
    EXPECT_EQ(button("ratingMenu")->text(), "3★+");
    EXPECT_TRUE(button("ratingMenu")->property("active").toBool());
    bar.setCounts(3, 12);
    shoot("filterbar-filtered");

    chip("Speech")->click();  // only that chip goes off
    EXPECT_FALSE(state.speechOnly());
    EXPECT_TRUE(state.favoritesOnly());

    // One click must reset every kind of filter set above: chips, subclip view, rating and search.
    // The widgets are then read as well as the state, to show that the reset reached them.
    chip("All")->click();
    EXPECT_TRUE(state.isUnfiltered());
    EXPECT_FALSE(state.subclipsView());
    EXPECT_EQ(state.ratingFilter(), RatingFilter::off());
    EXPECT_EQ(search()->text(), "");
    EXPECT_EQ(button("ratingMenu")->text(), "Rating");
    EXPECT_FALSE(button("ratingMenu")->property("active").toBool());
    EXPECT_TRUE(chip("All")->isChecked());
    bar.setCounts(12, 12);  // as the owner passes them for the unfiltered list
    EXPECT_EQ(count(), "12 clips");

    // A click on "All" while it is lit keeps it lit.
    chip("All")->click();
    EXPECT_TRUE(chip("All")->isChecked());
}

TEST_F(FilterBarTest, SubclipViewAloneUsesTheFilteredCount) {
    // The subclip view counts as a filter for both the "All" chip and the count text, even with no
    // other filter on.
    chip("Subclips")->click();
    bar.setCounts(5, 40);
    EXPECT_FALSE(chip("All")->isChecked());
    EXPECT_EQ(count(), "5 of 40 visible");
    // With nothing visible there is nothing to mark, so the bulk buttons go although the project
    // has 12 clips. A total of 0 then gives the empty project text even in this view.
    bar.setCounts(0, 12);
    EXPECT_EQ(count(), "0 of 12 visible");
    EXPECT_FALSE(shown(button("addToSelects")) || shown(button("removeFromSelects")));
    bar.setCounts(0, 0);
    EXPECT_EQ(count(), "No clips yet");
}

// The placeholder shows whole at every text size while the row has room.
TEST_F(FilterBarTest, SearchPlaceholderIsNotCutWhileTheRowHasRoom) {
    for (const double scale : {1.0, 1.12, 1.28}) {
        scaler.setScale(scale);
        bar.resize(1100, bar.sizeHint().height());
        // The new scale and width have to reach the layout before the field is measured. The font
        // metrics are taken afterwards, since the font changes with the scale.
        QCoreApplication::processEvents();
        const QFontMetricsF metrics(search()->font());
        EXPECT_GE(search()->width(), std::ceil(metrics.horizontalAdvance(search()->placeholderText())) + 4)
            << "at " << scale;
    }
    shoot("filterbar-placeholder");
}

TEST_F(FilterBarTest, SearchBoxAndItsClearButton) {
    // A lone space is stored as typed but filters nothing, so "All" stays lit. The clear button
    // still appears, because it goes by the field having text.
    QTest::keyClicks(search(), " ");
    EXPECT_EQ(state.searchQuery(), " ");
    EXPECT_TRUE(chip("All")->isChecked());
    EXPECT_TRUE(shown(button("clearSearch")));
    EXPECT_EQ(button("clearSearch")->toolTip(), "Clear search");
    button("clearSearch")->click();
    EXPECT_EQ(state.searchQuery(), "");
    EXPECT_FALSE(shown(button("clearSearch")));

    // A search set elsewhere shows in the field.
    state.setSearchQuery("pier");
    EXPECT_EQ(search()->text(), "pier");
    EXPECT_TRUE(shown(button("clearSearch")));
}

TEST_F(FilterBarTest, MenusSetTheRatingFilterAndTheOrder) {
    QStringList ratingEntries;
    // Separators are written as a dash so that their position is compared along with the entries.
    for (QAction* a : button("ratingMenu")->menu()->actions()) ratingEntries << (a->isSeparator() ? "—" : a->text());
    EXPECT_EQ(ratingEntries, QStringList({"Off", "—", "1★+", "2★+", "3★+", "4★+", "5★ only"}));
    choose("ratingMenu", "5★ only");
    EXPECT_EQ(state.ratingFilter(), RatingFilter::fiveOnly());
    // The button shortens this entry to "5★", while the others, such as "3★+", appear on it as
    // they stand in the menu.
    EXPECT_EQ(button("ratingMenu")->text(), "5★");
    choose("ratingMenu", "Off");
    EXPECT_EQ(button("ratingMenu")->text(), "Rating");

    // The spy has to exist before the first choice. Choosing Duration twice must then leave
    // exactly one signal, as setting the current order again changes nothing.
    QSignalSpy sorted(&state, &ReviewState::sortChanged);
    choose("sortMenu", "Duration");
    EXPECT_EQ(state.sort(), ClipSort::duration);
    EXPECT_EQ(button("sortMenu")->text(), "Sort: Duration");
    choose("sortMenu", "Duration");  // already current: nobody is told
    EXPECT_EQ(sorted.count(), 1);
}

TEST_F(FilterBarTest, BulkButtonsCallTheirCallbackOncePerClick) {
    button("addToSelects")->click();
    button("addToSelects")->click();
    button("removeFromSelects")->click();
    EXPECT_EQ(added, 2);
    EXPECT_EQ(removed, 1);
}

}  // namespace
}  // namespace dorvik
