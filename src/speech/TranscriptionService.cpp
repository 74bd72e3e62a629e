/*
 * Runs one coroutine per queued clip. enqueue() registers a Job and starts runJob(), which awaits
 * steps() and through it labelSpeakers(), then turns the Ending into a status, removes the
 * temporary audio and drops the Job. jobs_ holds what is running and blocks a second job for the
 * same clip; activeJobs_ holds the statuses and outlives the jobs. The coroutines are static and
 * work on a Run and a QPointer, so they can outlast the service. Cancelling only raises the shared
 * token, which the steps check between awaits.
 */
#include "speech/TranscriptionService.h"

#include "jobs/ProgressChannel.h"
#include "model/CacheFiles.h"
#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Uuid.h"
#include "speech/DiarizationError.h"
#include "speech/SpeakerAssignment.h"
#include "speech/TranscriptEdits.h"
#include "speech/TranscriptionError.h"
#include "store/ClipFileResolver.h"
#include "store/MediaSourceGuard.h"
#include "store/ProjectBinding.h"
#include "store/ProjectStore.h"

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "TranscriptionService";

// An engine's progress for one call: reports reach the service's thread until the call is over, and none
// arrives after it (a late one would overwrite the status of the step that followed).
class EngineProgress {
public:
    EngineProgress(TranscriptionService* owner, std::function<void(const double&)> deliver)
        : channel_(owner, std::move(deliver)) {}
    EngineProgress(const EngineProgress&) = delete;
    EngineProgress& operator=(const EngineProgress&) = delete;
    ~EngineProgress() { channel_.close(); }
    std::function<void(double)> callback() const {
        // Captures a copy of the channel and not this object, so an engine that keeps the function
        // longer does not reach into a destroyed EngineProgress.
        return [channel = channel_](double value) { channel.post(value); };
    }

private:
    ProgressChannel<double> channel_;
};

// The description lands in mid-sentence and the full stop is added here: "no speech" becomes
// "Speaker labels failed: no speech. The transcript is unchanged."
std::string speakerLabelsFailed(const std::string& description) {
    return "Speaker labels failed: " + description + ". The transcript is unchanged.";
}

}  // namespace

// What the service keeps to cancel a running job and to tell whether its project is still there.
// The token is the same object as in the job's Run, so raising it here reaches the coroutine.
struct TranscriptionService::Job {
    std::string jobId;
    std::shared_ptr<CancelToken> token;
    ProjectBinding binding;
    QPointer<ProjectStore> store;
};

// What one job's road holds: the clip as it was queued, its token, the project it was bound to, and the
// engines and limits of the service, so that the road goes on if the service goes.
struct TranscriptionService::Run {
    std::string videoId;
    std::string jobId;
    VideoItem clip;
    std::shared_ptr<CancelToken> token;
    TranscriptionModelTier tier = TranscriptionModelTier::fast;
    bool labelSpeakers = true;
    std::optional<fs::path> projectFile;  // fixed at queue time: the sidecar goes into its cache folder
    ProjectBinding binding;
    Services services;
    // Filled in on the way by steps(). labelSpeakers() dereferences audio and projectFile without
    // a check, so it may run only after steps() has got past both.
    std::optional<fs::path> audio;
    Transcript transcript;
    fs::path sidecar;
};

TranscriptionService::TranscriptionService(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Replacing null limits here lets wakeCancelled() and the jobs use both pointers unchecked.
    if (!services_.transcriptionSlots) services_.transcriptionSlots = std::make_shared<JobSlots>(1);
    if (!services_.diarizationSlots) services_.diarizationSlots = std::make_shared<JobSlots>(1);
}

// Running jobs keep their Run and go on to their clean-up; their QPointer is null by then, which
// stops them from writing statuses.
TranscriptionService::~TranscriptionService() { cancelAll(); }

std::optional<TranscriptionJobStatus> TranscriptionService::status(const std::string& videoId) const {
    const auto it = activeJobs_.find(videoId);
    if (it == activeJobs_.end()) return std::nullopt;
    return it->second;
}

void TranscriptionService::setActiveJobs(std::map<std::string, TranscriptionJobStatus> statuses) {
    if (statuses == activeJobs_) return;
    activeJobs_ = std::move(statuses);
    emit activeJobsChanged();
}

// The table is changed before the signal goes out, so a slot that reads activeJobs() sees the new
// status.
void TranscriptionService::writeStatus(const std::string& videoId, TranscriptionJobStatus status) {
    activeJobs_[videoId] = std::move(status);
    emit activeJobsChanged();
}

// Keeps the phase and replaces the fraction, so it serves both engines: transcribing at 0 with a
// report of 0.4 becomes transcribing at 0.4. A clip without a status is skipped, not added.
void TranscriptionService::reportProgress(const std::string& videoId, double value) {
    const auto it = activeJobs_.find(videoId);
    if (it == activeJobs_.end()) return;
    writeStatus(videoId, {it->second.phase, value, std::nullopt, std::nullopt});
}

void TranscriptionService::enqueue(const VideoItem& clip, TranscriptionModelTier tier, ProjectStore& store,
                                   bool labelSpeakers) {
    if (jobs_.contains(clip.id)) return;
    auto job = std::make_shared<Job>();
    job->jobId = newUuidString();
    job->token = std::make_shared<CancelToken>();
    job->binding = store.binding();
    job->store = &store;
    jobs_[clip.id] = job;
    writeStatus(clip.id, {});
    watch(store);

    auto run = std::make_shared<Run>();
    run->videoId = clip.id;
    run->jobId = job->jobId;
    run->clip = clip;
    run->token = job->token;
    run->tier = tier;
    run->labelSpeakers = labelSpeakers;
    // With no project open this stays empty, and steps() throws before it would write a sidecar.
    if (const Project* project = store.project()) run->projectFile = fs::path(project->filePath);
    run->binding = job->binding;
    run->services = services_;
    // A QCoro task runs at once up to its first suspension, so the job and its first status must
    // already be in the tables; otherwise a job that fails early would have its status
    // overwritten.
    background::detach(runJob(this, std::move(run)), kLog);
}

void TranscriptionService::cancel(const std::string& videoId) {
    const auto it = jobs_.find(videoId);
    if (it == jobs_.end()) return;
    it->second->token->requestCancel();
    wakeCancelled();
}

void TranscriptionService::cancelAll() {
    for (const auto& [id, job] : jobs_) job->token->escalate(CancelStage::hard);
    wakeCancelled();
}

// Nothing records which limit a cancelled job is waiting for, so both are told.
void TranscriptionService::wakeCancelled() {
    services_.transcriptionSlots->wakeCancelled();
    services_.diarizationSlots->wakeCancelled();
}

void TranscriptionService::watch(ProjectStore& store) {
    // Without this test each enqueue() would connect the store once more, and followProject()
    // would run several times per change.
    if (!watched_.insert(&store).second) return;
    connect(&store, &ProjectStore::projectChanged, this, [this, guard = QPointer<ProjectStore>(&store)] {
        if (guard) followProject(guard.data());
    });
    // The address is only a key here and is never dereferenced. It has to go, or a later store at
    // the same address would count as watched and never be connected.
    connect(&store, &QObject::destroyed, this, [this, at = &store] { watched_.erase(at); });
}

// A job whose project closed, or whose clip left the project (an edit removed it, an undo took back its
// import), has nothing left to make: it stops hard.
void TranscriptionService::followProject(ProjectStore* store) {
    const Project* project = store->project();
    bool raised = false;
    for (const auto& [id, job] : jobs_) {
        if (job->store != store) continue;
        const bool gone = !job->binding.stillOpen() || !project || !project->videos.find(id);
        // A job already at hard is left alone, so further project changes during its wind-down do
        // not wake the limits again.
        if (gone && job->token->stage() != CancelStage::hard) {
            job->token->escalate(CancelStage::hard);
            raised = true;
        }
    }
    // Waking waits until the loop is over, because a job that resumes can erase itself from jobs_.
    if (raised) wakeCancelled();
}

// Brings every result of steps(), returned or thrown as a standard exception or TaskCancelled,
// down to one Ending, then works in a fixed order: status, temporary audio, job entry. The entry
// goes last, so hasJob() stays true and enqueue() ignores the clip until the removal is over, even
// though the final status is already showing.
QCoro::Task<> TranscriptionService::runJob(QPointer<TranscriptionService> self, std::shared_ptr<Run> run) {
    Ending ending;
    try {
        ending = co_await steps(self, run);
    } catch (const TaskCancelled&) {
        ending = {EndKind::cancelled, {}};
    } catch (const std::exception& e) {
        ending = {EndKind::failed, e.what()};
    }
    if (self) {
        switch (ending.kind) {
            case EndKind::finished: {
                std::optional<std::string> warning;
                // An empty text means no warning; passing it on would set speakerLabelWarning to
                // an empty string, which still counts as a value.
                if (!ending.text.empty()) warning = ending.text;
                self->writeStatus(run->videoId, {Phase::done, 1.0, std::nullopt, std::move(warning)});
                break;
            }
            case EndKind::cancelled: self->writeStatus(run->videoId, {Phase::cancelled, 0, std::nullopt, std::nullopt}); break;
            case EndKind::failed:
                // The phase says nothing about where the job failed; ended() is true because the
                // error is set.
                self->writeStatus(run->videoId, {Phase::extractingAudio, 0, ending.text, std::nullopt});
                break;
            case EndKind::quiet: break;
        }
    }
    // The temporary audio goes at every end, whatever the job got to.
    if (run->services.extraction.removeTemporaryAudio) {
        auto remove = [extraction = run->services.extraction, jobId = run->jobId] {
            extraction.removeTemporaryAudio(jobId);
        };
        // A failed removal is swallowed: the status is already written, and the entry below must
        // still go, or the clip could not be queued again.
        try {
            co_await background::run(std::move(remove));
        } catch (const std::exception&) {
        }
    }
    // Tested again, since the service may have been destroyed during the removal.
    if (self) {
        const auto it = self->jobs_.find(run->videoId);
        if (it != self->jobs_.end() && it->second->jobId == run->jobId) self->jobs_.erase(it);
    }
}

// Takes the job from the source check to the recorded transcript. Failures leave as exceptions and
// noticed cancels as an Ending. Each await lets the GUI thread go on, so the service, the project
// and the token must be looked at afresh after it.
QCoro::Task<TranscriptionService::Ending> TranscriptionService::steps(QPointer<TranscriptionService> self,
                                                                     std::shared_ptr<Run> run) {
    const std::string videoId = run->videoId;
    auto setStatus = [&self, &videoId](Phase phase, double progress) {
        if (self) self->writeStatus(videoId, {phase, progress, std::nullopt, std::nullopt});
    };

    // The source must be the clip's own and lie in a folder approved for the open project; nothing is written before.
    std::vector<std::string> roots;
    // The roots are copied out on the GUI thread, because the check below runs on the pool and
    // must not touch the store.
    if (ProjectStore* store = run->binding.store()) {
        if (const ClipFiles files = ClipFileResolver(*store).resolve(run->clip); !files.usable()) throw *files.refusal;
        roots = store->approvedMediaRoots().roots(run->binding.projectFile());
    }
    const fs::path source = fs::path(run->clip.sourcePath);
    auto judge = [source, roots] { return MediaSourceGuard::isUnderApprovedRoot(source, roots); };
    const bool approved = co_await background::run(std::move(judge));
    if (!approved) throw MediaSourceGuard::refusalOfUnapproved(source, run->clip.fileName);

    // The binding is asked for its store again and no pointer is kept across an await, as the
    // project may have closed in the meantime.
    if (ProjectStore* store = run->binding.store()) co_await store->backupNow();

    if (!run->services.extraction.extractAudio) throw std::runtime_error("Audio extraction is not available.");
    // The shared pointer is captured by value, which keeps the token alive for as long as the
    // extraction uses the reference.
    auto extract = [extraction = run->services.extraction, source, jobId = run->jobId, token = run->token] {
        return extraction.extractAudio(source, jobId, *token);
    };
    run->audio = co_await background::run(std::move(extract));
    // A copy that reached hard may have stopped short: it never reaches an engine.
    if (run->token->stage() == CancelStage::hard) co_return Ending{EndKind::cancelled, {}};
    // runJob() still removes the audio, but there is nobody left to show a status to.
    if (!self) co_return Ending{EndKind::quiet, {}};
    setStatus(Phase::transcribing, 0);

    std::optional<Transcript> transcript;
    bool engineCancelled = false;
    {
        // The block ends the progress channel first and then the lease, both before the next
        // status: the slot is not held while the sidecar is written, and no late fraction lands on
        // writingSidecar.
        JobSlots::Lease lease = co_await run->services.transcriptionSlots->acquire(run->token);
        // Hard may have been reached while the job waited for its slot; the engine is then not
        // started. This also covers a destroyed service, whose destructor raises the token to
        // hard, so self is still set below.
        if (run->token->stage() == CancelStage::hard) co_return Ending{EndKind::cancelled, {}};
        QPointer<TranscriptionService> owner = self;
        EngineProgress progress(self.data(), [owner, videoId](const double& value) {
            if (owner) owner->reportProgress(videoId, value);
        });
        const std::shared_ptr<TranscriptEngine> engine = run->services.engine;
        QCoro::Task<Transcript> transcribing =
            engine->transcribe(*run->audio, run->tier, videoId, run->token, progress.callback());
        try {
            transcript = co_await std::move(transcribing);
        } catch (const TranscriptionError&) {
            // Past none, an engine's error is how it stopped for the cancel.
            if (run->token->stage() == CancelStage::none) throw;
            engineCancelled = true;
        }
    }
    // After a graceful cancel the engine may have delivered a complete transcript. It is dropped
    // here, before anything is written that would have to be undone.
    if (engineCancelled || run->token->cancelRequested()) co_return Ending{EndKind::cancelled, {}};
    setStatus(Phase::writingSidecar, 0.99);

    if (!run->projectFile) throw TranscriptionError::transcriptionFailed("project cache folder unavailable");
    run->transcript = std::move(*transcript);
    // The sidecar is the clip's whatever the engine named it.
    run->transcript.videoId = videoId;
    // The pool gets a copy; run->transcript stays behind for labelSpeakers() to complete and write
    // again.
    auto write = [projectFile = *run->projectFile, written = run->transcript] {
        return transcript_sidecar::write(projectFile, written);
    };
    run->sidecar = co_await background::run(std::move(write));
    // A cancel during the write takes the new file away before the clip refers to it. Later
    // cancels, in labelSpeakers(), leave the sidecar and the clip's record in place.
    if (run->token->cancelRequested()) {
        cache_files::remove(transcript_sidecar::cacheFolder(*run->projectFile), run->sidecar);
        co_return Ending{EndKind::cancelled, {}};
    }

    if (ProjectStore* store = run->binding.store()) {
        // recordTranscript() counts as an edit even for an unknown id, so the clip is looked up
        // first. No await lies between the checks and apply(), so the project cannot change in
        // between.
        if (store->project() && store->project()->videos.find(videoId))
            store->apply(transcript_edits::recordTranscript(videoId));
    }

    if (run->labelSpeakers && self && run->services.diarization) co_return co_await labelSpeakers(self, run);
    co_return Ending{EndKind::finished, {}};
}

// Works on a transcript that is already saved, so a failed engine or a failed rewrite ends as a
// finished job with a warning, not as an error. Waiting for the slot stands outside the try, so an
// exception from there goes to runJob().
QCoro::Task<TranscriptionService::Ending> TranscriptionService::labelSpeakers(QPointer<TranscriptionService> self,
                                                                             std::shared_ptr<Run> run) {
    const std::string videoId = run->videoId;
    if (self) self->writeStatus(videoId, {Phase::diarizing, 0, std::nullopt, std::nullopt});
    // Empty means the engine failed; a vector without segments is a result and goes on to be
    // written.
    std::optional<std::vector<DiarizationSegment>> segments;
    std::string warning;
    {
        JobSlots::Lease lease = co_await run->services.diarizationSlots->acquire(run->token);
        QPointer<TranscriptionService> owner = self;
        EngineProgress progress(self.data(), [owner, videoId](const double& value) {
            if (owner) owner->reportProgress(videoId, value);
        });
        auto diarize = [engine = run->services.diarization, audio = *run->audio, token = run->token,
                        report = progress.callback()] { return engine->diarize(audio, *token, report); };
        try {
            segments = co_await background::run(std::move(diarize));
        } catch (const TaskCancelled&) {
            warning = speakerLabelsFailed(DiarizationError::cancelled().what());
        } catch (const std::exception& e) {
            warning = speakerLabelsFailed(e.what());
        }
    }
    // This test comes before the cancel check: a job whose engine stopped for a cancel ends
    // finished with the warning, and one that got its segments ends cancelled.
    if (!segments) co_return Ending{EndKind::finished, warning};
    if (run->token->cancelRequested()) co_return Ending{EndKind::cancelled, {}};

    speaker_assignment::assignSpeakers(*segments, run->transcript);
    auto write = [projectFile = *run->projectFile, labelled = run->transcript] {
        return transcript_sidecar::write(projectFile, labelled);
    };
    // If this write fails, the sidecar without speakers that steps() wrote stays in place, since a
    // write replaces the file atomically.
    try {
        co_await background::run(std::move(write));
    } catch (const std::exception& e) {
        warning = std::string("Speaker labels could not be saved: ") + e.what();
    }
    co_return Ending{EndKind::finished, warning};
}

}  // namespace dorvik
