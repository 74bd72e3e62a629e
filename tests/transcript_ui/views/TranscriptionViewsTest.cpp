// The transcription controls and the transport on the transcript screen, over the speech rig's service
// with fake engines: the pane's states as a job runs, the toolbar's Cancel and menu, the transcribe-all
// button, and the transport's readout and subclip controls.
#include "transcript_ui/views/TranscriptModeView.h"

#include "kit/views/Style.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "speech/SpeechRig.h"
#include "store/AppPreferences.h"
#include "store/SubclipEdits.h"
#include "transcript_ui/TranscriptionControls.h"
#include "transcript_ui/views/TranscriptTextView.h"
#include "transcript_ui/views/TranscriptTransportView.h"
#include "transcript_ui/views/TranscriptionPaneView.h"
#include "transcript_ui/views/TranscriptionToolbarControls.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using Phase = TranscriptionJobStatus::Phase;

// Puts the transcript screen on top of the speech rig's store and service. The screen is declared
// last because it uses the members above it, and preferences follows settings for the same reason.
struct ScreenRig {
    test::SpeechRig rig;
    Settings settings{QString::fromStdString((rig.dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    ReviewState review;
    PlayerEngine engine;
    TextScaler scaler;
    std::unique_ptr<TranscriptModeView> screen;

    ScreenRig() {
        // A and B are speech-marked; only A's media is in place.
        Project p = *rig.store.project();
        // Each clip is copied out, changed and set back at its own index in the project copy;
        // nothing reaches the store until setProject. Both ids must already be in the speech rig's
        // project, since the lookups are dereferenced unchecked. The 65 seconds are what the
        // transport later shows as 1:05.
        for (const char* id : {"A", "B"}) {
            VideoItem clip = *p.videos.find(id);
            clip.hasSpeech = true;
            clip.durationSeconds = 65;
            p.videos.set(*p.videos.indexOf(id), clip);
        }
        rig.store.setProject(p);
        // One byte is enough, as the engine is a fake and the file only has to exist. It is in
        // place before the screen is built, so the first count of clips to transcribe can find it.
        test::writeFile(rig.footage / "A.mov", "x");
        // Selected before the screen exists, so the screen opens on clip A.
        review.setSelectedVideoId(std::string("A"));
        TranscriptModeView::Services services{rig.store, review, engine};
        services.transcription = rig.service.get();
        services.scaler = &scaler;
        services.preferences = &preferences;
        screen = std::make_unique<TranscriptModeView>(std::move(services));
        screen->resize(1100, 640);
        screen->show();
        QApplication::processEvents();
    }
    // Counts still on the pool come home while the screen that asked for them is here; a recount one of them
    // started, or the screen's teardown asked for, comes home after it, to nobody.
    ~ScreenRig() {
        background::settle();
        screen.reset();
        background::settle();
    }
    TranscriptionPaneView* pane() { return screen->transcriptionPane(); }
    bool paneShows(QWidget* page) { return pane()->isVisible() && pane()->currentPage() == page; }
    QPushButton* cancel() { return screen->jobControls()->cancelButton(); }
    QToolButton* menu() { return screen->jobControls()->retranscribeMenu(); }
    // Runs the event loop until the condition holds, for at most 20 seconds, and returns false on
    // timeout. Results from other threads need that loop to reach the widgets, so a plain sleep
    // would not do.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
};

TEST(TranscriptionViews, AJobFromTranscribeToTheTextAndBack) {
    ScreenRig r;
    ASSERT_TRUE(r.pane()->isVisible()) << "no sidecar: the empty state";
    EXPECT_TRUE(r.pane()->transcribeButton()->isVisible());
    EXPECT_FALSE(r.cancel()->isVisible());
    EXPECT_FALSE(r.menu()->isVisible());

    // The latch keeps the job from finishing, so the running state can be examined for as long as
    // needed. It and the progress report are set before the click that starts the job.
    r.rig.engine->hold = std::make_shared<test::Latch>();
    r.rig.engine->reports = {0.456};
    r.pane()->transcribeButton()->click();
    // Checked without waiting: the status text and Cancel must appear within the click itself.
    EXPECT_TRUE(r.pane()->statusText()->isVisible());
    EXPECT_TRUE(r.cancel()->isVisible());
    // A report of 0.456 is 45.6 percent, shown rounded to 46 and not cut to 45.
    ASSERT_TRUE(r.waitFor([&] { return r.pane()->statusText()->text() == QString("Transcribing\u2026 46%"); }));

    r.rig.engine->hold->open();
    ASSERT_TRUE(r.waitFor([&] { return !r.pane()->isVisible(); })) << "the poll loads the transcript";
    EXPECT_FALSE(r.cancel()->isVisible());
    EXPECT_TRUE(r.menu()->isVisible());
    EXPECT_EQ(r.menu()->text(), QString("Retranscribe\u2026"));

    // The first latch is already open and would hold nothing, so the re-run gets a new one.
    r.rig.engine->hold = std::make_shared<test::Latch>();
    r.rig.engine->fail = "The speech engine stopped.";
    // Started on the controls directly, without going through the menu.
    r.screen->controls().rerunTranscription(*r.screen->model().focusedClip(), TranscriptionModelTier::accurate);
    EXPECT_TRUE(r.pane()->isVisible()) << "the text goes while the re-run runs";
    EXPECT_TRUE(r.cancel()->isVisible());
    EXPECT_FALSE(r.menu()->isVisible());
    EXPECT_FALSE(r.screen->failureBeside()->isVisible());
    r.rig.engine->hold->open();
    // The failed re-run left the sidecar: the text comes back with the failure above it, and the menu to try
    // again.
    ASSERT_TRUE(r.waitFor([&] { return r.screen->failureBeside()->isVisible(); }));
    EXPECT_NE(r.screen->failureBeside()->text().indexOf("The speech engine stopped."), -1);
    EXPECT_FALSE(r.pane()->isVisible());
    EXPECT_TRUE(r.screen->textView()->isVisible());
    EXPECT_FALSE(r.screen->textView()->toPlainText().isEmpty());
    EXPECT_FALSE(r.cancel()->isVisible());
    EXPECT_TRUE(r.menu()->isVisible());

    // A new run takes the failure away.
    r.rig.engine->fail.reset();
    r.screen->controls().rerunTranscription(*r.screen->model().focusedClip(), TranscriptionModelTier::fast);
    // The job ending and the screen noticing it are separate moments, hence a second wait for the
    // pane to go.
    ASSERT_TRUE(r.rig.waitEnded("A"));
    ASSERT_TRUE(r.waitFor([&] { return !r.pane()->isVisible(); }));
    EXPECT_FALSE(r.screen->failureBeside()->isVisible());
}

TEST(TranscriptionViews, AFirstTranscriptionThatFailsShowsTheErrorViewWithRetry) {
    ScreenRig r;
    // No latch is set, so the job fails as soon as it runs. With no earlier transcript to fall
    // back on, the error takes the pane itself and the failure line beside the text stays hidden.
    r.rig.engine->fail = "The speech engine stopped.";
    r.pane()->transcribeButton()->click();
    ASSERT_TRUE(r.waitFor([&] { return r.pane()->retryButton()->isVisible(); }));
    EXPECT_NE(r.pane()->errorText()->text().indexOf("The speech engine stopped."), -1);
    EXPECT_FALSE(r.screen->failureBeside()->isVisible());
    EXPECT_FALSE(r.cancel()->isVisible());
    EXPECT_FALSE(r.menu()->isVisible());
}

TEST(TranscriptionViews, TranscribeAllCountsTheClipsItWouldQueue) {
    ScreenRig r;
    QPushButton* all = r.screen->transcribeAllButton();
    // Counted off the GUI thread: the button follows once the count has come.
    ASSERT_TRUE(r.waitFor([&] { return all->isVisible(); })) << "A qualifies; B's media is missing";
    EXPECT_EQ(all->text(), QString("Transcribe 1"));
    EXPECT_TRUE(all->toolTip().startsWith("Transcribe all 1 speech-marked clip that"));
    // Without the latch, A's job could be over before hasJob is asked about it.
    r.rig.engine->hold = std::make_shared<test::Latch>();
    all->click();
    EXPECT_TRUE(r.rig.service->hasJob("A"));
    EXPECT_FALSE(r.rig.service->hasJob("B"));
    // Both the count and the singular "clip" are checked, since only A was queued.
    EXPECT_EQ(r.rig.store.statusMessage(), QString("Queued 1 clip for transcription."));
    r.rig.engine->hold->open();
    ASSERT_TRUE(r.rig.waitEnded("A"));
    EXPECT_TRUE(r.waitFor([&] { return !all->isVisible(); })) << "A now has a transcript recorded";
}

TEST(TranscriptionViews, TransportReadsTheClipsDurationAndShowsSubclipControlsOnlyWhileEditing) {
    ScreenRig r;
    TranscriptTransportView* transport = r.screen->transportView();
    // The transport's parts are found by object name, so renaming one in the view makes the lookup
    // return null here.
    auto* readout = transport->findChild<QLabel*>(QStringLiteral("timeReadout"));
    ASSERT_NE(readout, nullptr);
    // The total comes from the clip's recorded 65 seconds; the one-byte A.mov has no length a
    // player could read.
    EXPECT_EQ(readout->text(), QString("0:00 / 1:05"));
    EXPECT_TRUE(transport->overlay()->isOverlayVisible()) << "paused: shown without hovering";
    auto* exit = transport->findChild<QPushButton*>(QStringLiteral("transcriptExitSubclip"));
    auto* badge = transport->findChild<QWidget*>(QStringLiteral("transcriptConstrainedBadge"));
    EXPECT_FALSE(exit->isVisible());
    EXPECT_FALSE(badge->isVisible());

    // The edit goes straight to the store and returns the new subclip, whose id is needed to
    // activate it. The result is asserted before it is dereferenced.
    const auto sub = r.rig.store.apply(subclip_edits::addSubclip("A", 1.0, 4.0));
    ASSERT_TRUE(sub);
    r.screen->model().activateSubclipById(sub->id);
    // No events are processed after the activation, so the exit button and the badge have to
    // follow the model at once.
    EXPECT_TRUE(exit->isVisible());
    ASSERT_TRUE(badge->isVisible());
    // Searched without a name, findChild returns a label inside the badge, and only part of its
    // text is compared.
    EXPECT_NE(badge->findChild<QLabel*>()->text().indexOf("Constrained: Subclip"), -1);
}

}  // namespace
}  // namespace dorvik
