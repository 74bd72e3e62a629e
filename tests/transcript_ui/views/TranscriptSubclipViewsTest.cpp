// The subclip list, the trim editor and the padding popover inside the transcript screen, driven by clicks
// and keys with the questions answered in advance.
#include "transcript_ui/views/SubclipPaddingPopover.h"
#include "transcript_ui/views/TranscriptModeView.h"
#include "transcript_ui/views/TranscriptSubclipListView.h"
#include "transcript_ui/views/TranscriptTextView.h"
#include "transcript_ui/views/TrimEditorBar.h"

#include "kit/views/Style.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/StoreFakes.h"
#include "support/TempFiles.h"
#include "transcript_ui/TextToSubclipPadding.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptFixtures.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace transcript_fixtures;

// Stands in for the user at every dialog. Questions get a yes and are recorded, failures are
// dropped, and the export location comes back empty as if none had been chosen, so no test stops
// at a modal window.
struct Answers : TranscriptDialogs {
    // Keeps the message of each question in the order asked, without its other texts or buttons.
    // Comparing the whole vector therefore also checks how many questions were asked.
    std::vector<QString> asked;
    bool confirm(const QString& message, const QString&, const QStringList&) override {
        asked.push_back(message);
        return true;
    }
    void showFailure(const QString&, const QString&) override {}
    std::optional<transcript_export::Destination> chooseExportLocation(const QString&, const QString&,
                                                                       const QStringList&) override {
        return std::nullopt;
    }
};

// Members are destroyed in reverse order of declaration, so the screen goes first, while the
// store, review state, engine, answers and padding it was given still exist. The order matters
// going up as well: settings builds its path from dir, and padding keeps a pointer to settings.
struct ScreenRig {
    test::TempDir dir;
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    Answers answers;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    TextToSubclipPadding padding{&settings};
    std::unique_ptr<TranscriptModeView> screen;

    // The scaler is borrowed, so a test that passes one declares it before the rig and it outlives
    // the screen.
    explicit ScreenRig(TextScaler* scaler = nullptr) {
        VideoItem c;
        c.id = "A";
        c.fileName = "A.mov";
        c.sourcePath = (dir / "A.mov").string();
        c.durationSeconds = 20;
        c.hasSpeech = true;
        // Stored in reverse on purpose: subclips[0] is s2, from 4.0 to 5.5 seconds, and
        // subclips[1] is s1, from 2.0 to 3.5. Tests that read the store by index rely on this, and
        // the list has to put the rows in order itself.
        for (int i : {2, 1}) {
            Subclip s;
            s.id = "s" + std::to_string(i);
            s.sourceVideoId = "A";
            s.creationIndex = i;
            s.inSeconds = 2.0 * i;
            s.outSeconds = 2.0 * i + 1.5;
            c.subclips.push_back(s);
        }
        Project p;
        p.id = "P";
        p.filePath = (dir / "P.qvdorvik").string();
        p.videos.push_back(c);
        rig.store.setProject(p);
        Transcript t = transcript({timed("a", {word("Hello", 0, 0.5), word("big", 0.6, 1.0), word("world", 1.1, 1.5)})});
        t.videoId = "A";
        // The sidecar is written before the screen is built, so the transcript is already on disk
        // when the screen first looks for it.
        TranscriptSidecarStore::save(t, p);
        TranscriptModeView::Services services{rig.store, review, engine};
        services.dialogs = &answers;
        services.padding = &padding;
        services.scaler = scaler;
        screen = std::make_unique<TranscriptModeView>(std::move(services));
        // Seeks end here instead of reaching the player, as the rig writes no media file at A.mov.
        screen->model().setSeeker([](double) {});
        screen->resize(1200, 760);
        screen->show();
        // Qt reports a child as visible only once its window is shown, and the click positions
        // need a finished layout.
        QApplication::processEvents();
    }
    // A thumbnail still being written comes home before the screen goes.
    ~ScreenRig() {
        background::settle();
        QApplication::processEvents();
    }
    TranscriptSubclipListView& list() { return *screen->subclipList(); }
    QWidget* row(const std::string& id) { return list().row(id); }
    // Sends the click straight to the given widget, at mid-width and four pixels below its top
    // edge, whatever child lies there. The events it queued are handled before returning, so
    // callers can check the result at once.
    void click(QWidget* w, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(w, Qt::LeftButton, keys, QPoint(w->width() / 2, 4));
        QApplication::processEvents();
    }
};

TEST(TranscriptSubclipViews, RowsEditAndTheBarAppliesTheDraft) {
    ScreenRig r;
    EXPECT_EQ(r.list().rowIds(), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_FALSE(r.list().emptyText()->isVisible());
    EXPECT_FALSE(r.screen->trimEditor()->isVisible());

    r.click(r.row("s2"));
    EXPECT_EQ(r.screen->model().activeSubclipId(), std::string("s2"));
    ASSERT_TRUE(r.screen->trimEditor()->isVisible());
    EXPECT_EQ(r.screen->trimEditor()->range()->text(), QStringLiteral("in 4.00s \u00b7 out 5.50s"));
    EXPECT_FALSE(r.screen->trimEditor()->applyButton()->isVisible());
    // The nudge buttons are told apart by their tooltips. One press moves the draft's in point
    // from 4.0 to 4.5; the store is compared only after Apply.
    for (QToolButton* b : r.row("s2")->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("In +0.5s")) b->click();
    EXPECT_EQ(r.screen->trimEditor()->range()->text(), QStringLiteral("in 4.50s \u00b7 out 5.50s"));
    ASSERT_TRUE(r.screen->trimEditor()->applyButton()->isVisible());
    r.screen->trimEditor()->applyButton()->click();
    EXPECT_DOUBLE_EQ(r.rig.store.project()->videos[0].subclips[0].inSeconds, 4.5);
    EXPECT_FALSE(r.screen->trimEditor()->applyButton()->isVisible());

    // Ctrl-click outlines rows without editing them; a plain click clears that.
    r.click(r.row("s1"), Qt::ControlModifier);
    EXPECT_EQ(r.screen->model().multiSelectedSubclipIds(), (std::set<std::string>{"s1"}));
    EXPECT_EQ(r.screen->model().activeSubclipId(), std::string("s2"));
}

// Two clicks at one spot on a subclip's "Out ›", at the default size and maximised, and with the text scale raised
// while no subclip is edited: the first opens the edit bar, the second nudges the same subclip again, for what opens
// on a click takes no room from the rows under the pointer. Apply coming with the changed draft and going when it is
// applied moves nothing either.
TEST(TranscriptSubclipViews, TwoClicksAtOneSpotNudgeTheSameSubclipTwice) {
    struct Case {
        QSize size;
        double textScale;
    };
    for (const Case& c : {Case{QSize(1100, 565), 1.0}, Case{QSize(1920, 925), 1.0}, Case{QSize(1100, 565), 1.5},
                          Case{QSize(1920, 925), 1.5}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " at text scale " << c.textScale);
        TextScaler scaler;
        // The scaler above is declared first, so it is still there when the rig's screen is torn
        // down.
        ScreenRig r(&scaler);
        r.screen->resize(c.size);
        QApplication::processEvents();
        scaler.setScale(c.textScale);
        // The new fonts are laid out a level of the window a pass, as the running application's loop does before
        // the next click.
        for (int pass = 0; pass < 8; ++pass) QApplication::processEvents();
        QWidget* window = r.screen.get();
        // Finds the button afresh on each call, so no pointer is held across a click that might
        // rebuild the row.
        const auto outLater = [&] {
            for (QToolButton* b : r.row("s1")->findChildren<QToolButton*>())
                if (b->toolTip() == QStringLiteral("Out +0.5s")) return b;
            // The cast gives both returns the type QToolButton*; a bare nullptr would keep the
            // lambda's return type from being deduced.
            return static_cast<QToolButton*>(nullptr);
        };
        ASSERT_NE(outLater(), nullptr);
        // Both positions are taken in window coordinates before the first click, as the reference
        // for the checks that nothing moved.
        const QPoint spot = outLater()->mapTo(window, outLater()->rect().center());
        const QPoint rowAt = r.row("s1")->mapTo(window, QPoint(0, 0));
        for (int click = 0; click < 2; ++click) {
            // Goes to the window rather than to the button, so Qt picks whatever widget lies under
            // the spot. Had the first click pushed the rows down, the second would land on
            // something else.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, spot);
            QApplication::processEvents();
        }
        EXPECT_EQ(r.screen->model().activeSubclipId(), std::string("s1"));
        ASSERT_TRUE(r.screen->model().trimDraftOut());
        EXPECT_DOUBLE_EQ(*r.screen->model().trimDraftOut(), 3.5 + 2 * 0.5) << "both clicks nudged the first subclip";
        EXPECT_EQ(outLater()->mapTo(window, outLater()->rect().center()), spot);
        EXPECT_EQ(r.screen->trimEditor()->height(), r.screen->trimEditor()->layout()->sizeHint().height())
            << "the room kept is the height of the shown bar";
        ASSERT_TRUE(r.screen->trimEditor()->applyButton()->isVisible());
        QPushButton* apply = r.screen->trimEditor()->applyButton();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, apply->mapTo(window, apply->rect().center()));
        QApplication::processEvents();
        // Index 1 is s1, whose out point goes from 3.5 to 4.5 after two nudges of 0.5.
        EXPECT_DOUBLE_EQ(r.rig.store.project()->videos[0].subclips[1].outSeconds, 4.5);
        EXPECT_FALSE(apply->isVisible());
        EXPECT_EQ(r.row("s1")->mapTo(window, QPoint(0, 0)), rowAt) << "the rows stay where they were";
    }
}

TEST(TranscriptSubclipViews, DeleteInTheReadOnlyTranscriptDeletesTheEditedSubclip) {
    ScreenRig r;
    r.click(r.row("s1"));
    // The key must arrive at the text view and not at the row, since the test is about the
    // transcript passing Delete on to the subclip being edited.
    r.screen->textView()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(r.screen->textView(), Qt::Key_Delete);
    QApplication::processEvents();
    // Exactly one question was asked, and its recorded answer was yes, so the deletion goes ahead.
    ASSERT_EQ(r.answers.asked, std::vector<QString>{QStringLiteral("Delete subclip?")});
    EXPECT_EQ(r.list().rowIds(), std::vector<std::string>{"s2"});
    EXPECT_FALSE(r.screen->trimEditor()->isVisible());
}

TEST(TranscriptSubclipViews, ThePaddingFieldsWriteAndReadThroughTheirRules) {
    ScreenRig r;
    EXPECT_FALSE(r.list().showsPaddingPopover());
    r.list().paddingButton()->click();
    ASSERT_TRUE(r.list().showsPaddingPopover());
    SubclipPaddingPopover* popover = r.list().paddingPopover();
    EXPECT_EQ(popover->leadField()->text(), QStringLiteral("0.2"));
    EXPECT_EQ(popover->tailField()->text(), QStringLiteral("0.35"));
    // One typed text, the number then read from the settings, and what the field shows afterwards.
    // For "-1" and "soon" the setting reads as 0.0 while the field goes back to 0.2. The last row
    // matters further down, as it leaves the lead at 0.2 for Make Subclip.
    struct Entry {
        const char* typed;
        double stored;
        const char* shown;
    };
    for (const Entry& e : std::vector<Entry>{{"0.5", 0.5, "0.5"}, {"-1", 0.0, "0.2"}, {"soon", 0.0, "0.2"}}) {
        QLineEdit* lead = popover->leadField();
        lead->setText(QString::fromLatin1(e.typed));
        // QLineEdit's setText does not emit editingFinished, so the end of typing is signalled by
        // hand.
        emit lead->editingFinished();
        EXPECT_DOUBLE_EQ(r.settings.value(TextToSubclipPadding::kLeadKey).toDouble(), e.stored) << e.typed;
        EXPECT_EQ(lead->text(), QString::fromLatin1(e.shown)) << e.typed;
    }

    // Make Subclip follows the word selection and uses the paddings as they are now.
    QPushButton* make = r.screen->makeSubclipButton();
    EXPECT_FALSE(make->isEnabled());
    EXPECT_EQ(make->toolTip(), QStringLiteral("Word-level timing is not available for this selection."));
    // The times of the word "big", given to the model directly instead of by selecting text.
    r.screen->model().updateSelectedTimeRange(TimeRange{0.6, 1.0});
    ASSERT_TRUE(make->isEnabled());
    make->click();
    const auto& subclips = r.rig.store.project()->videos[0].subclips;
    ASSERT_EQ(subclips.size(), 3u);
    // The lead of 0.2 is taken from 0.6 and the tail of 0.35 added to 1.0, giving 0.4 to 1.35. The
    // comparison allows for binary rounding.
    EXPECT_NEAR(subclips.back().inSeconds, 0.4, 1e-9);
    EXPECT_NEAR(subclips.back().outSeconds, 1.35, 1e-9);
    // The new subclip starts before the other two yet its row comes last, so the list does not go
    // by in point.
    EXPECT_EQ(r.list().rowIds().back(), subclips.back().id);
}

}  // namespace
}  // namespace dorvik
