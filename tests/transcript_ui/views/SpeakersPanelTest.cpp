// The speakers panel, its filter bar and the "Assign…" button on the transcript screen, driven by clicks.
#include "speech/TranscriptSidecarStore.h"
#include "transcript_ui/SpeakerScreenRig.h"
#include "transcript_ui/SpeakersPanelModel.h"
#include "transcript_ui/TranscriptFixtures.h"
#include "transcript_ui/views/SpeakerChip.h"
#include "transcript_ui/views/SpeakerFilterBar.h"
#include "transcript_ui/views/SpeakerMenus.h"
#include "transcript_ui/views/SpeakersPanel.h"
#include "transcript_ui/views/TranscriptModeView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace transcript_fixtures;

// A shown transcript view over a store with one clip, whose transcript has one cue by Anna
// (speaker_1) and one by Ben (speaker_2). The view is handed the store, review state, engine and
// dialogs, so it is declared last: members are destroyed in reverse order, and the view goes while
// the others still exist.
struct ScreenRig {
    test::TempDir dir;
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    speaker_test::RecordingDialogs dialogs;
    std::unique_ptr<TranscriptModeView> view;

    // The order matters: saving the transcript needs the open project, and the view is built only
    // once there is a transcript for it to find.
    ScreenRig() {
        speaker_test::openProject(rig, dir, {speaker_test::speechClip("c0")});
        const Project& p = *rig.store.project();
        Transcript t = transcript({untimed("a", "hello there", 0, 2, "speaker_1"), untimed("b", "yes", 3, 4, "speaker_2")},
                                  annaAndBen());
        t.videoId = "c0";
        TranscriptSidecarStore::save(t, p);
        TranscriptModeView::Services services{rig.store, review, engine};
        services.dialogs = &dialogs;
        view = std::make_unique<TranscriptModeView>(std::move(services));
        view->resize(1000, 600);
        view->show();
        settle();
    }
    // Lets queued updates reach the widgets before a test reads them. The second pass gives events
    // posted during the first a chance to run.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    SpeakersPanel& panel() const { return *view->speakersPanel(); }
    std::vector<QString> chipNames() const {
        std::vector<QString> names;
        for (SpeakerChip* chip : panel().chips()) names.push_back(QString::fromStdString(chip->speaker().displayName));
        return names;
    }
    // Separators become "-", so comparing the list checks the grouping of the entries as well as
    // their order.
    QStringList menuTitles(QMenu& menu) const {
        QStringList titles;
        for (QAction* a : menu.actions()) titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return titles;
    }
};

TEST(SpeakersPanel, ChipsAddAndClearAllFollowTheTranscript) {
    ScreenRig r;
    ASSERT_TRUE(r.panel().isVisible());
    EXPECT_EQ(r.chipNames(), (std::vector<QString>{"Anna", "Ben"}));
    EXPECT_TRUE(r.panel().clearAllButton()->isVisible());
    EXPECT_FALSE(r.view->assignButton()->isVisible()) << "no selection";
    EXPECT_FALSE(r.view->speakerFilterBar()->isVisible());

    QTest::mouseClick(r.panel().addButton(), Qt::LeftButton);
    r.settle();
    EXPECT_EQ(r.chipNames(), (std::vector<QString>{"Anna", "Ben", "Speaker 3"}));

    // The assign button depends on a selected time range, not on a speaker, so setting one is
    // enough to bring it up.
    r.view->model().updateSelectedTimeRange(TimeRange{0, 1});
    r.settle();
    EXPECT_TRUE(r.view->assignButton()->isVisible());
    QMenu* assign = r.view->assignButton()->menu();
    // Stands in for opening the menu, letting it bring its entries up to date without a popup
    // waiting for input. The speaker added above has to be among them.
    emit assign->aboutToShow();
    EXPECT_EQ(r.menuTitles(*assign), (QStringList{"Anna", "Ben", "Speaker 3", "-", "New speaker\u2026", "-", "Clear speaker"}));
}

TEST(SpeakersPanel, AChipClickHighlightsThenShowsOnlyWithTheBarAndShowAllClears) {
    ScreenRig r;
    QPushButton* anna = r.panel().chips()[0]->button();
    EXPECT_EQ(anna->toolTip(),
              QStringLiteral("Click to highlight Anna (others fade). Click again to show only Anna. Once more to clear."));
    QTest::mouseClick(anna, Qt::LeftButton);
    r.settle();
    SpeakerFilterBar* bar = r.view->speakerFilterBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text()->text(), QStringLiteral("Highlighting Anna \u2014 others faded"));
    // The first click only fades: the model gets a speaker to keep bright. The second click,
    // below, really narrows the transcript, from two cues to one.
    EXPECT_EQ(r.view->model().dimTarget(), std::optional<std::string>("speaker_1"));

    // The chip is looked up again instead of reusing `anna`, so the test does not rely on the
    // button surviving the update after the first click.
    QTest::mouseClick(r.panel().chips()[0]->button(), Qt::LeftButton);
    r.settle();
    EXPECT_EQ(bar->text()->text(), QStringLiteral("Showing only Anna"));
    EXPECT_EQ(r.view->model().displayedTranscript()->cues.size(), 1u);

    // The filtered chip's menu offers "Show all speakers"; the other's does not.
    QMenu menu;
    // The menu is filled directly, without a popup. The second chip gets a menu of its own, so
    // entries made for Anna cannot be mistaken for Ben's.
    speaker_menus::fillChipMenu(menu, r.view->speakers(), r.panel().chips()[0]->speaker(), {});
    EXPECT_EQ(r.menuTitles(menu), (QStringList{"Highlight Anna \u2014 fade others", "Show only Anna", "Show all speakers",
                                               "-", "Subclip every turn of Anna", "-", "Rename\u2026", "Color", "-",
                                               "Delete speaker"}));
    QMenu other;
    speaker_menus::fillChipMenu(other, r.view->speakers(), r.panel().chips()[1]->speaker(), {});
    EXPECT_FALSE(r.menuTitles(other).contains(QStringLiteral("Show all speakers")));

    QTest::mouseClick(bar->showAllButton(), Qt::LeftButton);
    r.settle();
    EXPECT_FALSE(bar->isVisible());
    // The bar being hidden is not enough; the model must have dropped the filter too, or cues
    // would stay out of the transcript.
    EXPECT_FALSE(r.view->model().speakerFilter());
}

TEST(SpeakersPanel, RenameThroughThePromptAndRecolourThroughTheColourMenu) {
    ScreenRig r;
    // Replaces the question to the user. It checks that the current name is offered, and answers
    // with spaces around the new one, which must be trimmed: the chip is expected to read
    // "Benedict".
    r.panel().setNamePrompt([](const QString& current) -> std::optional<QString> {
        EXPECT_EQ(current, QStringLiteral("Ben"));
        return QStringLiteral(" Benedict ");
    });
    // Done after the prompt is set and before a chip is taken, so the menu used below belongs to
    // the panel's current chips.
    r.panel().refresh();
    QMenu* menu = r.panel().chips()[1]->menu();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Rename\u2026")) a->trigger();
    r.settle();
    EXPECT_EQ(r.chipNames(), (std::vector<QString>{"Anna", "Benedict"}));

    // Fetched again after the rename, because the earlier pointer may belong to a chip that the
    // update replaced.
    menu = r.panel().chips()[1]->menu();
    emit menu->aboutToShow();
    QMenu* colors = nullptr;
    // The colour menu is found by being a submenu, not by its title; a second submenu added after
    // it would be picked instead.
    for (QAction* a : menu->actions())
        if (a->menu()) colors = a->menu();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(r.menuTitles(*colors),
              (QStringList{"Cyan", "Rose", "Green", "Violet", "Coral", "Teal", "Magenta", "Indigo"}));
    // Counting from 0, entry 6 is Magenta. The speaker stores the name "speaker.magenta", not the
    // title shown in the menu, so reordering the colours breaks this index.
    colors->actions()[6]->trigger();
    r.settle();
    EXPECT_EQ(r.panel().chips()[1]->speaker().colorName, std::optional<std::string>("speaker.magenta"));
}

}  // namespace
}  // namespace dorvik
