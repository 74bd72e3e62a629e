/*
 * Drives the transcription controls through whole jobs: start, progress, cancel, failure, re-run
 * and a change of focus. Screen joins the controls and the screen model to a speech service whose
 * engine can be held or made to fail. Jobs advance on their own, while the controls learn of an
 * end when a poll wakes, so a test waits for the job first and then calls tick(). Between those
 * two steps the service and the pane may disagree, and several tests look at exactly that gap. The
 * last tests cover the choice of tier, the status wording and controls built without a service.
 */
#include "transcript_ui/TranscriptionControls.h"

#include "platform/Settings.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "speech/SpeechRig.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/AppPreferences.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptionControlTexts.h"

#include <gtest/gtest.h>

#include <deque>

namespace dorvik {
namespace {

using Controls = TranscriptionControls;
using Pane = Controls::PaneContent;
using Toolbar = Controls::ToolbarControl;
using Phase = TranscriptionJobStatus::Phase;
namespace texts = transcription_texts;

// Answers each question with a refusal, so nothing here can wait for a user.
struct NoDialogs : TranscriptDialogs {
    bool confirm(const QString&, const QString&, const QStringList&) override { return false; }
    void showFailure(const QString&, const QString&) override {}
    std::optional<transcript_export::Destination> chooseExportLocation(const QString&, const QString&,
                                                                       const QStringList&) override {
        return std::nullopt;
    }
};

// The screen over the speech rig's project (clips A, B, C) and service with fake engines; the poll's timer is
// stepped by hand with tick().
struct Screen {
    // The order of these members matters: the later ones are built from references to the earlier
    // ones, and destruction runs backwards, so queued wakes go first, then the controls, then the
    // model, and the rig last.
    test::SpeechRig rig;
    Settings settings{QString::fromStdString((rig.dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    ReviewState review;
    PlayerEngine engine;
    NoDialogs dialogs;
    std::unique_ptr<TranscriptScreenModel> model;
    std::unique_ptr<Controls> controls;
    std::deque<std::function<void()>> wakes;
    std::vector<std::chrono::milliseconds> delays;

    explicit Screen(std::optional<QString> storedTier = std::nullopt) {
        // The tier has to be stored before the model is built, because the model takes its tier as
        // a constructor argument and a later write would not reach that argument.
        if (storedTier) settings.setValue(AppPreferences::kTranscriptionTierKey, *storedTier);
        model = std::make_unique<TranscriptScreenModel>(rig.store, review, engine, dialogs,
                                                        preferences.transcriptionTier(), rig.service.get());
        controls = std::make_unique<Controls>(*model, rig.store, rig.service.get(), &preferences);
        // Replaces real waiting with a queue: a poll that goes to sleep leaves its delay and its
        // callback here, and nothing runs until tick(). It is set before any job starts, so the
        // first poll already lands in the queue.
        controls->setScheduler([this](std::chrono::milliseconds delay, std::function<void()> wake) {
            delays.push_back(delay);
            wakes.push_back(std::move(wake));
        });
        review.setSelectedVideoId(std::string("A"));
        model->appear();
    }
    // Wakes every poll that is asleep, once.
    void tick() {
        // The queue is emptied before the callbacks run, because a poll that finds its job still
        // running schedules itself again and pushes into wakes. Looping over wakes itself would
        // have its iterators invalidated by that push. The clear() gives the moved-from deque a
        // known empty state.
        auto due = std::move(wakes);
        wakes.clear();
        for (auto& wake : due) wake();
    }
    const VideoItem& clip(const std::string& id) { return rig.clip(id); }
    Pane pane(const std::string& id = "A") { return controls->paneContent(clip(id)); }
    Toolbar toolbar(const std::string& id = "A") { return controls->toolbarControl(clip(id)); }
    void focus(const std::string& id) { review.setSelectedVideoId(id); }
    // Starts a job for A held inside the engine.
    void startHeld() {
        // The latch must be in place before the start, or the engine could run through before the
        // test looks. Waiting for the transcribing phase proves that the audio step is over. The
        // return type must stay void, since ASSERT_TRUE returns without a value.
        rig.engine->hold = std::make_shared<test::Latch>();
        controls->startTranscription(clip("A"));
        ASSERT_TRUE(rig.waitFor([&] { return rig.status("A").phase == Phase::transcribing; }));
    }
};

TEST(TranscriptionControls, TranscribePollsUntilDoneAndThenShowsTheTranscript) {
    Screen s;
    EXPECT_EQ(s.pane(), Pane::emptyState) << "no sidecar, no job";
    EXPECT_EQ(s.toolbar(), Toolbar::none);

    // With the engine held, the job cannot finish between the checks below, so the running state
    // can be examined at leisure.
    s.rig.engine->hold = std::make_shared<test::Latch>();
    s.controls->startTranscription(s.clip("A"));
    EXPECT_TRUE(s.model->isLoadingTranscript());
    EXPECT_EQ(s.pane(), Pane::statusLine);
    EXPECT_EQ(s.controls->transcriptionStatusText(s.clip("A")), texts::kExtractingAudio) << "the status exists at once";
    EXPECT_EQ(s.toolbar(), Toolbar::cancel);
    // No tick() has run yet, so this one wake comes from the look that startTranscription itself
    // takes.
    ASSERT_EQ(s.wakes.size(), 1u) << "the first look finds the job running and sleeps";
    EXPECT_EQ(s.delays.front(), std::chrono::milliseconds(300));

    s.tick();
    EXPECT_EQ(s.wakes.size(), 1u) << "still running: another round";
    s.rig.engine->hold->open();
    ASSERT_TRUE(s.rig.waitEnded("A"));
    // The pane goes by the model's loading flag, which a poll clears, while the status text reads
    // the service directly. Until the next tick the line therefore stays up and already says that
    // the job is done.
    EXPECT_EQ(s.pane(), Pane::statusLine) << "the screen learns of the end at its next look";
    EXPECT_EQ(s.controls->transcriptionStatusText(s.clip("A")), texts::kDone);

    s.tick();
    EXPECT_TRUE(s.wakes.empty()) << "the poll ended";
    EXPECT_EQ(s.controls->pendingPolls(), 0);
    EXPECT_FALSE(s.model->isLoadingTranscript());
    ASSERT_TRUE(s.model->transcript());
    EXPECT_EQ(s.model->transcript()->videoId, "A");
    EXPECT_EQ(s.pane(), Pane::text);
    EXPECT_EQ(s.toolbar(), Toolbar::retranscribe);
}

// The latch stays shut for the whole test. A graceful cancel has to wait for the held step, so the
// job survives the first press, and its end after the second one can only come from the hard stop.
TEST(TranscriptionControls, CancelIsGracefulFirstThenHardAndEndsOnTheEmptyState) {
    Screen s;
    s.startHeld();
    s.controls->cancel(s.clip("A"));
    EXPECT_TRUE(s.rig.service->hasJob("A")) << "graceful: the engine's step may finish";
    // The poll goes on during a graceful cancel, and Cancel must remain in the toolbar, or the
    // second press would be out of reach.
    s.tick();
    EXPECT_EQ(s.toolbar(), Toolbar::cancel);
    s.controls->cancel(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A")) << "a second press stops the engine";
    EXPECT_EQ(s.rig.status("A").phase, Phase::cancelled);
    EXPECT_EQ(s.controls->transcriptionStatusText(s.clip("A")), texts::kCancelled);

    s.tick();
    EXPECT_EQ(s.controls->pendingPolls(), 0);
    EXPECT_FALSE(s.model->transcript());
    EXPECT_EQ(s.pane(), Pane::emptyState) << "no message after a cancel";
    EXPECT_EQ(s.toolbar(), Toolbar::none);
}

TEST(TranscriptionControls, AFailureShowsItsSentenceAndRetryStartsAFreshJob) {
    Screen s;
    // No latch is set here, so the engine runs straight into the failure.
    s.rig.engine->fail = "the model could not be read";
    s.controls->startTranscription(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    EXPECT_EQ(s.pane(), Pane::errorView);
    const auto error = s.controls->errorText(s.clip("A"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->toStdString(), s.rig.status("A").error.value()) << "verbatim";
    EXPECT_EQ(s.toolbar(), Toolbar::none) << "neither Cancel nor, without a transcript, the menu";

    // The failure must be cleared before the retry, or the second job would end the same way. The
    // new latch keeps that job running long enough to see the status line without the old error.
    s.rig.engine->fail.reset();
    s.rig.engine->hold = std::make_shared<test::Latch>();
    s.controls->startTranscription(s.clip("A"));  // Retry
    EXPECT_EQ(s.pane(), Pane::statusLine);
    EXPECT_FALSE(s.controls->errorText(s.clip("A"))) << "the new job's status has no error";
    s.rig.engine->hold->open();
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    EXPECT_EQ(s.pane(), Pane::text);
    // The engine records a tier for each run, failed ones included: one for the failure and one
    // for the retry.
    EXPECT_EQ(s.rig.engine->tiers.size(), 2u);
}

TEST(TranscriptionControls, RetranscribeStoresTheTierAndReplacesTheTranscriptWhenDone) {
    Screen s;
    s.controls->startTranscription(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    ASSERT_EQ(s.pane(), Pane::text);

    // Holding the second run makes the time between the old transcript and the new one visible.
    s.rig.engine->hold = std::make_shared<test::Latch>();
    s.controls->rerunTranscription(s.clip("A"), TranscriptionModelTier::accurate);
    EXPECT_EQ(s.preferences.transcriptionTier(), TranscriptionModelTier::accurate);
    EXPECT_EQ(s.model->localTier(), TranscriptionModelTier::fast) << "the picker is not moved";
    EXPECT_FALSE(s.model->transcript()) << "the text goes while the job runs";
    EXPECT_EQ(s.pane(), Pane::statusLine);
    EXPECT_EQ(s.toolbar(), Toolbar::cancel);
    // The call returns before the engine is reached, so the second entry has to be waited for.
    // Reading back() at once could still find the first run's tier.
    ASSERT_TRUE(s.rig.waitFor([&] { return s.rig.engine->tiers.size() == 2; }));
    EXPECT_EQ(s.rig.engine->tiers.back(), TranscriptionModelTier::accurate);

    s.rig.engine->hold->open();
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    EXPECT_EQ(s.pane(), Pane::text);
}

// A re-run that fails leaves the sidecar it would have replaced: the transcript comes back with the failure
// beside it, and "Retranscribe…" stays to try again.
TEST(TranscriptionControls, AFailedRerunKeepsTheTranscriptAndShowsTheFailureWithIt) {
    Screen s;
    s.controls->startTranscription(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    const auto before = s.model->transcript();
    ASSERT_TRUE(before);
    EXPECT_FALSE(s.controls->failureBesideText(s.clip("A")));

    s.rig.engine->fail = "the model could not be read";
    s.controls->rerunTranscription(s.clip("A"), TranscriptionModelTier::accurate);
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    EXPECT_FALSE(s.model->isLoadingTranscript());
    EXPECT_EQ(s.model->transcript(), before);
    EXPECT_EQ(s.pane(), Pane::text);
    EXPECT_EQ(s.toolbar(), Toolbar::retranscribe);
    EXPECT_EQ(s.controls->failureBesideText(s.clip("A")), s.controls->errorText(s.clip("A")));
    // The comparison above would also hold if both texts were missing, so this line makes sure
    // that there is one.
    EXPECT_TRUE(s.controls->failureBesideText(s.clip("A")));
}

// Cancelling a re-run before its sidecar is written leaves the empty state; the old sidecar shows again
// when the clip is focused anew.
TEST(TranscriptionControls, CancelledRerunLeavesTheOldSidecarForTheNextFocus) {
    Screen s;
    s.controls->startTranscription(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    // The first job has written a sidecar by now. This second job is held in the engine, so it is
    // still running when the re-run is requested and when both cancels arrive.
    s.startHeld();
    s.controls->rerunTranscription(s.clip("A"), TranscriptionModelTier::fast);
    s.controls->cancel(s.clip("A"));
    s.controls->cancel(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    s.tick();
    EXPECT_EQ(s.pane(), Pane::emptyState);
    // Going to B first makes the return to A a real change of focus, and that reload is what reads
    // the old sidecar again.
    s.focus("B");
    s.focus("A");
    EXPECT_EQ(s.pane(), Pane::text);
}

TEST(TranscriptionControls, TranscribeWhileTheClipsJobRunsStartsNoSecondJob) {
    Screen s;
    s.startHeld();
    s.focus("B");
    s.focus("A");
    EXPECT_FALSE(s.model->isLoadingTranscript()) << "focusing reloads and clears the loading flag";
    EXPECT_EQ(s.pane(), Pane::emptyState);
    EXPECT_EQ(s.toolbar(), Toolbar::cancel) << "the job still runs";

    s.controls->startTranscription(s.clip("A"));
    EXPECT_EQ(s.pane(), Pane::statusLine) << "the status line follows the running job";
    // The audio was extracted once, for the job that startHeld() began; the second request joined
    // that job instead of preparing its own.
    EXPECT_EQ(s.rig.extraction.calls.load(), 1);
    EXPECT_EQ(s.controls->pendingPolls(), 2) << "one poll per request";
    s.rig.engine->hold->open();
    ASSERT_TRUE(s.rig.waitEnded("A"));
    // Both polls are asleep, so a single tick wakes the two of them, and both find the job ended.
    s.tick();
    EXPECT_EQ(s.controls->pendingPolls(), 0);
    EXPECT_EQ(s.pane(), Pane::text);
    EXPECT_EQ(s.rig.engine->tiers.size(), 1u);
}

// A job that ends while another clip is focused leaves that clip's pane alone: neither A's transcript nor
// the end of A's loading may land on B.
TEST(TranscriptionControls, AJobEndingUnderAnotherFocusedClipLeavesThatClipsPaneAlone) {
    // Each row is one way for A's job to end; with both flags false it completes normally.
    struct Case {
        const char* name;
        bool fail;
        bool cancel;
    };
    for (const Case& c : {Case{"done", false, false}, Case{"failed", true, false}, Case{"cancelled", false, true}}) {
        Screen s;
        s.startHeld();
        // B's own job waits in its audio copy, so B shows its status line.
        auto copying = std::make_shared<test::Latch>();
        // This hold may be set only after startHeld() has seen A transcribing. Set earlier, it
        // would catch A's own audio copy and A would not get as far as the engine.
        s.rig.extraction.hold = copying;
        s.focus("B");
        s.controls->startTranscription(s.clip("B"));
        ASSERT_TRUE(s.model->isLoadingTranscript()) << c.name;

        // A is still held at this point, so the failure or the two cancels are in place before the
        // latch opens and decide how the job ends.
        if (c.fail) s.rig.engine->fail = "no speech";
        if (c.cancel) {
            s.controls->cancel(s.clip("A"));
            s.controls->cancel(s.clip("A"));
        }
        s.rig.engine->hold->open();
        ASSERT_TRUE(s.rig.waitEnded("A")) << c.name;
        // Wakes both polls: A's finds its job ended and stops, while B's finds its job still
        // copying and goes back to sleep, which leaves one pending.
        s.tick();

        EXPECT_EQ(s.model->focusedClip()->id, "B") << c.name;
        EXPECT_FALSE(s.model->transcript()) << c.name << ": A's transcript is not shown under B";
        EXPECT_TRUE(s.model->isLoadingTranscript()) << c.name << ": B is still loading";
        EXPECT_EQ(s.controls->pendingPolls(), 1) << c.name << ": B's poll goes on";

        // The outcome of A was not lost while B had the focus. Coming back shows the error, the
        // empty state or the text, depending on how the job ended.
        s.focus("A");
        EXPECT_EQ(s.pane(), c.fail ? Pane::errorView : c.cancel ? Pane::emptyState : Pane::text) << c.name;
        // Lets B's job run out before the Screen is destroyed. The engine's latch is already open,
        // so B is not held a second time there.
        copying->open();
        ASSERT_TRUE(s.rig.waitEnded("B")) << c.name;
    }
}

// The picker has two segments, fast at 0 and accurate at 1. A legacy tier selects neither and
// borrows the fast description and model line, yet the job still runs with the legacy tier itself.
// An unknown string counts as fast throughout.
TEST(TranscriptionControls, TierPickerAndStoredTier) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<std::size_t> segment;
        QString description, model;
        TranscriptionModelTier runs;
    };
    const QString fastModel = texts::kModelLinePrefix + "openai_whisper-tiny.en";
    const QString accurateModel = texts::kModelLinePrefix + "openai_whisper-large-v3-v20240930_turbo";
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, 0, texts::kFastDescription, fastModel, TranscriptionModelTier::fast},
        {"an unknown string", QString("turbo"), 0, texts::kFastDescription, fastModel, TranscriptionModelTier::fast},
        {"accurate", QString("accurate"), 1, texts::kAccurateDescription, accurateModel, TranscriptionModelTier::accurate},
        {"a legacy balanced", QString("balanced"), std::nullopt, texts::kFastDescription, fastModel,
         TranscriptionModelTier::balanced},
        {"a legacy highestAccuracy", QString("highestAccuracy"), std::nullopt, texts::kFastDescription, fastModel,
         TranscriptionModelTier::highestAccuracy},
    };
    for (const Case& c : cases) {
        Screen s(c.stored);
        const TranscriptionModelTier local = s.model->localTier();
        EXPECT_EQ(s.controls->selectedSegment(), c.segment) << c.name;
        EXPECT_EQ(Controls::tierDescription(local), c.description) << c.name;
        EXPECT_EQ(Controls::modelLine(local), c.model) << c.name;
        s.controls->startTranscription(s.clip("A"));
        ASSERT_TRUE(s.rig.waitEnded("A")) << c.name;
        ASSERT_EQ(s.rig.engine->tiers.size(), 1u) << c.name;
        EXPECT_EQ(s.rig.engine->tiers[0], c.runs) << c.name << ": the stored tier, unchanged";
    }

    Screen s;
    // Unlike a re-run with another tier, choosing in the picker moves the selected segment as well
    // as the stored value.
    s.controls->chooseTier(TranscriptionModelTier::accurate);
    EXPECT_EQ(s.settings.value(AppPreferences::kTranscriptionTierKey).toString(), "accurate");
    EXPECT_EQ(s.controls->selectedSegment(), 1u);
    s.controls->startTranscription(s.clip("A"));
    ASSERT_TRUE(s.rig.waitEnded("A"));
    EXPECT_EQ(s.rig.engine->tiers.at(0), TranscriptionModelTier::accurate);
    EXPECT_EQ(s.preferences.transcriptionTier(), TranscriptionModelTier::accurate) << "a new screen starts there";
}

TEST(TranscriptionControls, StatusTextFollowsThePhaseOnly) {
    const auto text = [](std::optional<TranscriptionJobStatus> st) { return Controls::statusText(st).toStdString(); };
    const auto st = [](Phase phase, double progress, std::optional<std::string> error = std::nullopt) {
        return TranscriptionJobStatus{phase, progress, std::move(error), std::nullopt};
    };
    EXPECT_EQ(text(std::nullopt), "Loading transcript\u2026");
    EXPECT_EQ(text(st(Phase::extractingAudio, 0)), "Extracting audio\u2026");
    // Progress is rounded to a whole percent: 0.456 is 45.6 and reads 46%, where cutting would
    // give 45%.
    EXPECT_EQ(text(st(Phase::transcribing, 0.456)), "Transcribing\u2026 46%");
    EXPECT_EQ(text(st(Phase::transcribing, 0)), "Transcribing\u2026 0%");
    // Saving shows no percentage, even though a progress value is passed in.
    EXPECT_EQ(text(st(Phase::writingSidecar, 0)), "Saving transcript\u2026");
    EXPECT_EQ(text(st(Phase::diarizing, 0.5)), "Adding speaker labels\u2026 50%");
    EXPECT_EQ(text(st(Phase::done, 1)), "Done.");
    EXPECT_EQ(text(st(Phase::cancelled, 0)), "Cancelled.");
    EXPECT_EQ(text(st(Phase::extractingAudio, 0, "It failed.")), "Extracting audio\u2026") << "the error is not read";
}

TEST(TranscriptionControls, WithoutAServiceNothingStarts) {
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    NoDialogs dialogs;
    TranscriptScreenModel model(rig.store, review, engine, dialogs, TranscriptionModelTier::fast);
    // Both pointers are null: there is no service to run a job and no preferences to write to.
    Controls controls(model, rig.store, nullptr, nullptr);
    VideoItem clip;
    clip.id = "x";
    controls.startTranscription(clip);
    // A poll is what clears the loading flag, and without a service there is none, so the flag
    // must not be set in the first place.
    EXPECT_FALSE(model.isLoadingTranscript()) << "no status line that nothing would end";
    EXPECT_EQ(controls.pendingPolls(), 0);
    // With no preferences behind them, the controls have to remember the chosen tier themselves.
    controls.chooseTier(TranscriptionModelTier::accurate);
    EXPECT_EQ(controls.storedTier(), TranscriptionModelTier::accurate) << "kept for the screen's life";
}

}  // namespace
}  // namespace dorvik
