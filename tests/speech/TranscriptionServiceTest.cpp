// The transcription job road with fake engines and extraction: statuses and progress through every phase,
// failures, cancellation at each point, one job per clip, the process-wide engine limits and the binding
// to the project.
#include "speech/SpeechRig.h"

#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/MediaSourceGuard.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik::test {
namespace {

using Phase = TranscriptionJobStatus::Phase;

// Builds a whole status for comparison. Leaving out the error or warning therefore demands that
// there is none, and doesn't merely ignore it.
TranscriptionJobStatus st(Phase phase, double progress, std::optional<std::string> error = std::nullopt,
                          std::optional<std::string> warning = std::nullopt) {
    return {phase, progress, std::move(error), std::move(warning)};
}

// Reads the sidecar back from disk through the store, so it shows what was really written. A
// project must be open, since its pointer is dereferenced.
std::optional<Transcript> stored(SpeechRig& t, const std::string& id) {
    return TranscriptSidecarStore::load(id, *t.store.project());
}

TEST(TranscriptionJob, WalksEveryPhaseWithTheEnginesProgressToDone) {
    SpeechRig t;
    // The two closed latches park the job inside each engine, so the progress values 0.5 and 0.4
    // can be observed before the phase moves on.
    t.engine->hold = std::make_shared<Latch>();
    t.engine->reports = {0.5};
    t.diarizer->hold = std::make_shared<Latch>();
    t.diarizer->reports = {0.4};
    const std::size_t undoBefore = t.store.undoDepth();

    t.enqueue("A");
    // Checked straight after the request, before waiting for anything: the first status has to be
    // set by the request itself.
    EXPECT_EQ(t.status("A"), st(Phase::extractingAudio, 0)) << "queued";
    ASSERT_TRUE(t.waitFor([&] { return t.status("A") == st(Phase::transcribing, 0.5); }));
    t.engine->hold->open();
    ASSERT_TRUE(t.waitFor([&] { return t.status("A") == st(Phase::diarizing, 0.4); }));
    // The diarizer is still held here, so the path must have been recorded right after
    // transcription and not at the end of the job.
    EXPECT_EQ(t.clip("A").transcriptPath, "transcripts/A.json") << "recorded before the speakers";
    t.diarizer->hold->open();
    ASSERT_TRUE(t.waitEnded("A"));

    // Each phase is listed once even though several progress values were reported within it, such
    // as 0 and 0.4 while diarizing.
    EXPECT_EQ(t.phases("A"), (std::vector<Phase>{Phase::extractingAudio, Phase::transcribing, Phase::writingSidecar,
                                                  Phase::diarizing, Phase::done}));
    // This status passes too quickly to be polled for, so it is looked up in the recorded history.
    EXPECT_TRUE(std::find(t.history["A"].begin(), t.history["A"].end(), st(Phase::writingSidecar, 0.99)) !=
                t.history["A"].end());
    EXPECT_TRUE(std::find(t.history["A"].begin(), t.history["A"].end(), st(Phase::diarizing, 0)) !=
                t.history["A"].end());
    EXPECT_EQ(t.status("A"), st(Phase::done, 1.0)) << "the final status stays";
    EXPECT_EQ(t.backups->written, 1);
    // The speakers are added to a sidecar whose path is already recorded, so labelling must not
    // add a second undo step.
    EXPECT_EQ(t.store.undoDepth(), undoBefore + 1) << "one undo step records the sidecar";
    EXPECT_TRUE(t.store.isDirty());
    const std::optional<Transcript> saved = stored(t, "A");
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->speakers);
    EXPECT_EQ(saved->speakers->size(), 2u);
    EXPECT_EQ(saved->cues[0].speakerId, "speaker_0");
    EXPECT_TRUE(t.temporaryFiles().empty());
    EXPECT_EQ(t.extraction.removed().size(), 1u);
    ASSERT_EQ(t.engine->audios.size(), 1u);
    // The engine must be given the very temporary file that belongs to this job's id.
    EXPECT_EQ(t.engine->audios[0], t.extraction.temporaryPath(t.extraction.jobIds()[0]));
}

// Every failure ends at extractingAudio, 0 with the failure's sentence; nothing is recorded and the
// temporary audio is gone.
TEST(TranscriptionJob, FailuresKeepTheirPhaseAndSentence) {
    struct Case {
        const char* name;
        std::function<void(SpeechRig&)> arrange;
        // An empty text selects the looser check below, which looks only for the words "transcript
        // file" in the sentence.
        std::string error;
        // Tells how far the job got: a failed extraction never reaches the engine, while a sidecar
        // that can't be written shows up only after the engine has run once.
        int engineCalls;
    };
    // In the last case a plain file takes the place of the transcripts folder, so the folder can't
    // be created and the write has to fail.
    const std::vector<Case> cases{
        {"extraction fails", [](SpeechRig& t) { t.extraction.fail = "Source has no audio track: A.mov. Dorvik cannot transcribe a video without audio."; },
         "Source has no audio track: A.mov. Dorvik cannot transcribe a video without audio.", 0},
        {"engine fails", [](SpeechRig& t) { t.engine->fail = "boom"; }, "Transcription failed: boom", 1},
        {"sidecar cannot be written",
         [](SpeechRig& t) { writeFile(t.dir / ".qvdorvik-cache" / "transcripts", "a file where the folder goes"); },
         "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeechRig t;
        c.arrange(t);
        const std::size_t undoBefore = t.store.undoDepth();
        t.enqueue("A");
        ASSERT_TRUE(t.waitEnded("A"));
        const TranscriptionJobStatus s = t.status("A");
        EXPECT_EQ(s.phase, Phase::extractingAudio);
        EXPECT_EQ(s.progress, 0);
        ASSERT_TRUE(s.error);
        if (!c.error.empty()) { EXPECT_EQ(*s.error, c.error); }
        else EXPECT_NE(s.error->find("transcript file"), std::string::npos) << *s.error;
        EXPECT_FALSE(s.speakerLabelWarning);
        EXPECT_EQ(t.engine->concurrency.calls, c.engineCalls);
        // No path and no undo step may remain, or the project would point to a transcript that
        // doesn't exist.
        EXPECT_FALSE(t.clip("A").transcriptPath);
        EXPECT_EQ(t.store.undoDepth(), undoBefore);
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

TEST(TranscriptionJob, UnapprovedSourceIsRefusedBeforeBackupAndExtraction) {
    SpeechRig t;
    // With no approved root left, the guard must turn the clip away although the clip is part of
    // the project.
    t.roots->approved.clear();
    t.enqueue("A");
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_EQ(t.status("A"),
              st(Phase::extractingAudio, 0,
                 "Refused A.mov: this source hasn't been authorized in this project. Import it (or the folder it's in) "
                 "via File > Import, then try again."));
    // Both counters at zero show the order: the approval check comes before the backup and before
    // the source is read.
    EXPECT_EQ(t.backups->written, 0);
    EXPECT_EQ(t.extraction.calls, 0);
    EXPECT_TRUE(t.temporaryFiles().empty());
    EXPECT_FALSE(fs::exists(t.sidecar("A")));
}

TEST(TranscriptionJob, NoOpenProjectAtTheStartIsRefused) {
    SpeechRig t;
    // The clip is copied while the project is still open, because afterwards there is no project
    // to take it from. It is then handed to the service directly.
    const VideoItem clip = t.clip("A");
    test::await(t.store.close());
    t.service->enqueue(clip, TranscriptionModelTier::fast, t.store, true);
    ASSERT_TRUE(t.waitEnded("A"));
    ASSERT_TRUE(t.status("A").error);
    EXPECT_TRUE(t.status("A").error->starts_with("Refused A.mov: this source hasn't been authorized"));
    EXPECT_EQ(t.extraction.calls, 0);
}

// Cancelling while the audio is copied: once lets the job transcribe and then end cancelled; at hard the
// copy stops, and the job never reaches the engine with whatever file the copy left.
TEST(TranscriptionJob, CancelWhileCopyingTheAudio) {
    struct Case {
        const char* name;
        // Number of cancel calls made during the copy. The first asks the job to stop gracefully,
        // the second raises the token to the hard stage.
        int presses;
        std::function<void(SpeechRig&)> arrange;
        TranscriptionJobStatus ending;
        int engineCalls;
    };
    // The second case throws an ordinary error at the hard stage, so the job ends as a failure
    // with that text and not as cancelled. The last case has no presses because the copy raises
    // the token itself.
    const std::vector<Case> cases{
        {"once", 1, [](SpeechRig&) {}, st(Phase::cancelled, 0), 1},
        {"twice, the copy's own error", 2, [](SpeechRig& t) { t.extraction.whileCopying = [](const CancelToken& k) {
             if (k.stage() == CancelStage::hard) throw std::runtime_error("Cancelled");
         }; },
         st(Phase::extractingAudio, 0, "Cancelled"), 0},
        {"twice, the copy stops as cancelled", 2, [](SpeechRig&) {}, st(Phase::cancelled, 0), 0},
        {"hard, yet the copy hands back a file", 0,
         [](SpeechRig& t) {
             // Turns off the fake's own cancelled exception, so the copy returns normally with a
             // file. The job then has to look at the token again before it calls the engine.
             t.extraction.throwCancelledAtHard = false;
             t.extraction.whileCopying = [](const CancelToken& k) { const_cast<CancelToken&>(k).escalate(CancelStage::hard); };
         },
         st(Phase::cancelled, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeechRig t;
        t.extraction.hold = std::make_shared<Latch>();
        c.arrange(t);
        t.enqueue("A");
        // Wait until the copy is really under way; a cancel sent earlier would test a job that
        // hasn't begun extracting.
        ASSERT_TRUE(t.waitFor([&] { return t.extraction.hold->reached(); }));
        for (int i = 0; i < c.presses; ++i) t.service->cancel("A");
        EXPECT_EQ(t.status("A"), st(Phase::extractingAudio, 0)) << "cancel writes no status";
        t.extraction.hold->open();
        ASSERT_TRUE(t.waitEnded("A"));
        EXPECT_EQ(t.status("A"), c.ending);
        // After one press the engine still runs, since a graceful cancel lets started work finish,
        // but its result leaves neither a sidecar nor a path.
        EXPECT_EQ(t.engine->concurrency.calls, c.engineCalls);
        EXPECT_FALSE(fs::exists(t.sidecar("A")));
        EXPECT_FALSE(t.clip("A").transcriptPath);
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

TEST(TranscriptionJob, CancelInsideTheEngine) {
    // With two presses the latch is never opened, so the job can end only if the hard stage gets
    // the engine out of its wait.
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        SpeechRig t;
        t.engine->hold = std::make_shared<Latch>();
        t.enqueue("A");
        ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
        for (int i = 0; i < presses; ++i) t.service->cancel("A");
        if (presses == 1) t.engine->hold->open();  // graceful: the engine runs to its end, its transcript is dropped
        ASSERT_TRUE(t.waitEnded("A"));
        EXPECT_EQ(t.status("A"), st(Phase::cancelled, 0));
        EXPECT_FALSE(fs::exists(t.sidecar("A")));
        EXPECT_FALSE(t.clip("A").transcriptPath);
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

TEST(TranscriptionJob, CancelAllStopsEveryJobHard) {
    SpeechRig t;
    t.engine->hold = std::make_shared<Latch>();
    t.enqueue("A");
    t.enqueue("B");
    ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
    // The latch stays closed, so a graceful stop would leave the job in the engine hanging. The
    // engine count of 1 below shows that the other job ended without ever entering it.
    t.service->cancelAll();
    ASSERT_TRUE(t.waitEnded("A") && t.waitEnded("B"));
    EXPECT_EQ(t.status("A"), st(Phase::cancelled, 0));
    EXPECT_EQ(t.status("B"), st(Phase::cancelled, 0)) << "the job waiting for the engine ends too";
    EXPECT_EQ(t.engine->concurrency.calls, 1);
    EXPECT_TRUE(t.temporaryFiles().empty());
}

TEST(TranscriptionJob, CancelWithoutAJobChangesNothing) {
    SpeechRig t;
    t.enqueue("A");
    ASSERT_TRUE(t.waitEnded("A"));
    QSignalSpy changes(t.service.get(), &TranscriptionService::activeJobsChanged);
    // The finished job leaves its status behind, so "A" has an entry but no running job.
    // Cancelling must not turn that done into cancelled, nor add an entry for an unknown id.
    const auto before = t.service->activeJobs();
    t.service->cancel("A");
    t.service->cancel("nobody");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(t.service->activeJobs(), before);
}

TEST(TranscriptionJob, OneJobPerClipAndANewOneAfterTheEnd) {
    SpeechRig t;
    t.extraction.hold = std::make_shared<Latch>();
    t.enqueue("A");
    ASSERT_TRUE(t.waitFor([&] { return t.extraction.hold->reached(); }));
    // The spy starts only when the first job is parked in its copy, so it counts just what the
    // second request causes.
    QSignalSpy changes(t.service.get(), &TranscriptionService::activeJobsChanged);
    t.enqueue("A");
    EXPECT_EQ(changes.count(), 0) << "a second request changes neither the job nor its status";
    EXPECT_EQ(t.service->jobCount(), 1u);
    t.extraction.hold->open();
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_EQ(t.extraction.calls, 1);
    EXPECT_EQ(t.status("A").phase, Phase::done);

    t.extraction.hold.reset();
    t.enqueue("A");
    EXPECT_EQ(t.status("A"), st(Phase::extractingAudio, 0)) << "a new job starts over";
    ASSERT_TRUE(t.waitEnded("A"));
    ASSERT_EQ(t.extraction.jobIds().size(), 2u);
    // The temporary audio path is derived from the job id, so distinct ids keep one run's file
    // apart from the next run's.
    EXPECT_NE(t.extraction.jobIds()[0], t.extraction.jobIds()[1]);
}

TEST(TranscriptionJob, OutsideAssignmentOfTheStatusesNotifiesOnlyOnChange) {
    SpeechRig t;
    t.enqueue("A");
    ASSERT_TRUE(t.waitEnded("A"));
    QSignalSpy changes(t.service.get(), &TranscriptionService::activeJobsChanged);
    // Assigning an equal value must stay silent; otherwise a listener that writes the value back
    // would set off another notification each time.
    t.service->setActiveJobs(t.service->activeJobs());
    EXPECT_EQ(changes.count(), 0);
    t.service->setActiveJobs({});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(t.service->activeJobs().empty());
}

// Labelling is optional work after the transcript is stored, so in all four cases the job ends as
// done with a sidecar and a recorded path. A failure to label appears only as a warning, never as
// the job's error.
TEST(TranscriptionJob, SpeakerLabelling) {
    struct Case {
        const char* name;
        bool withDiarizer;
        bool label;
        std::optional<std::string> fail;
        std::optional<std::string> warning;
        bool speakers;
    };
    const std::vector<Case> cases{
        {"no diarization engine", false, true, {}, {}, false},
        {"not asked for", true, false, {}, {}, false},
        {"labelled", true, true, {}, {}, true},
        {"diarization fails", true, true, "no model",
         "Speaker labels failed: Speaker labeling failed: no model. The transcript is unchanged.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeechRig t(c.withDiarizer);
        // Set in every case, including the one without a diarization engine, so the rig has to
        // keep its fake even when the service is not to use it.
        t.diarizer->fail = c.fail;
        t.enqueue("A", c.label);
        ASSERT_TRUE(t.waitEnded("A"));
        EXPECT_EQ(t.status("A"), st(Phase::done, 1.0, std::nullopt, c.warning));
        const std::optional<Transcript> saved = stored(t, "A");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->speakers.has_value(), c.speakers);
        EXPECT_EQ(t.clip("A").transcriptPath, "transcripts/A.json");
        // The engine is called only if it is present and labelling was asked for; a call that
        // fails still counts as one.
        EXPECT_EQ(t.diarizer->concurrency.calls, c.withDiarizer && c.label ? 1 : 0);
    }
}

TEST(TranscriptionJob, CancelWhileLabellingSpeakersKeepsTheTranscript) {
    SpeechRig t;
    t.diarizer->hold = std::make_shared<Latch>();
    t.enqueue("A");
    ASSERT_TRUE(t.waitFor([&] { return t.diarizer->hold->reached(); }));
    // A single press is graceful, so the latch must be opened for the diarizer to finish. Its
    // speakers are then dropped, but the sidecar and the path recorded before labelling are not
    // rolled back.
    t.service->cancel("A");
    t.diarizer->hold->open();
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_EQ(t.status("A"), st(Phase::cancelled, 0));
    const std::optional<Transcript> saved = stored(t, "A");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->speakers) << "the sidecar without speakers stays";
    EXPECT_EQ(t.clip("A").transcriptPath, "transcripts/A.json");
    EXPECT_TRUE(t.temporaryFiles().empty());
}

// Several clips at once load one model at a time: one engine call and one speaker-labelling call run at
// once in the whole process; the waiting jobs show the step they wait for.
TEST(TranscriptionJob, EngineWorkRunsOneCallAtATime) {
    SpeechRig t;
    t.engine->hold = std::make_shared<Latch>();
    t.enqueue("A");
    t.enqueue("B");
    t.enqueue("C");
    ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
    // Wait for all three before counting. One job is inside the engine and the other two queue for
    // the slot, yet they already show transcribing; hence one call and two waiting.
    ASSERT_TRUE(t.waitFor([&] {
        return t.status("A").phase == Phase::transcribing && t.status("B").phase == Phase::transcribing &&
               t.status("C").phase == Phase::transcribing;
    }));
    EXPECT_EQ(t.engine->concurrency.calls, 1);
    EXPECT_EQ(t.transcriptionSlots->waiting(), 2u);
    t.engine->hold->open();
    for (const char* id : {"A", "B", "C"}) {
        ASSERT_TRUE(t.waitEnded(id));
        EXPECT_EQ(t.status(id), st(Phase::done, 1.0));
    }
    EXPECT_EQ(t.engine->concurrency.calls, 3);
    // The highest number of calls that overlapped, measured over the whole run. The total of 3
    // shows that each clip did get its turn.
    EXPECT_EQ(t.engine->concurrency.most, 1);
    EXPECT_EQ(t.diarizer->concurrency.most, 1);
}

TEST(TranscriptionJob, TheSidecarIsTheClipsWhateverTheEngineNamedIt) {
    SpeechRig t;
    // The fake returns a transcript that carries another clip's id. The job must put its own
    // clip's id back before saving, or the file would land under the wrong name.
    t.engine->renameTo = "elsewhere";
    t.diarizer.reset();
    t.enqueue("A");
    ASSERT_TRUE(t.waitEnded("A"));
    EXPECT_FALSE(fs::exists(t.sidecar("elsewhere")));
    const std::optional<Transcript> saved = stored(t, "A");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->videoId, "A");
}

// A job belongs to its project: a clip that leaves it, or the project closing, stops the job hard, and
// nothing is written into a project that is no longer the job's.
TEST(TranscriptionJob, ClipLeavingOrProjectClosingStopsTheJob) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "project closed" : "clip removed");
        SpeechRig t;
        // This latch is never opened, so the job can end only through a hard stop, whichever of
        // the two events causes it.
        t.engine->hold = std::make_shared<Latch>();
        t.enqueue("A");
        ASSERT_TRUE(t.waitFor([&] { return t.engine->hold->reached(); }));
        if (close) {
            test::await(t.store.close());
        } else {
            // The clip is removed by an ordinary project edit, without calling the service, so the
            // service has to notice the change in the store by itself.
            ProjectEdit<> remove{true, true, [](Project& p, ProjectEdit<>::Date) { p.videos.eraseIf([](const VideoItem& c) { return c.id == "A"; }); }};
            t.store.apply(remove);
        }
        ASSERT_TRUE(t.waitEnded("A"));
        EXPECT_EQ(t.status("A"), st(Phase::cancelled, 0));
        EXPECT_FALSE(fs::exists(t.sidecar("A")));
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

TEST(TranscriptionJob, AServiceThatGoesLeavesNoTemporaryAudio) {
    SpeechRig t;
    t.extraction.hold = std::make_shared<Latch>();
    t.enqueue("A");
    ASSERT_TRUE(t.waitFor([&] { return t.extraction.hold->reached(); }));
    // The service goes while the copy is still parked, and only then is the copy let through. Its
    // file therefore appears when no service is left, and the job must still remove it without
    // going on to the engine.
    t.service.reset();
    t.extraction.hold->open();
    ASSERT_TRUE(t.waitFor([&] { return t.extraction.removed().size() == 1; }));
    background::settle();  // the job's last step comes home and its frame goes
    EXPECT_TRUE(t.temporaryFiles().empty());
    EXPECT_EQ(t.engine->concurrency.calls, 0);
}

}  // namespace
}  // namespace dorvik::test
