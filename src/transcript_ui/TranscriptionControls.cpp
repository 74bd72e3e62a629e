/*
 * Drives the transcription of clips for the transcript screen and decides which pane, status line,
 * error and toolbar control a clip gets. A start or re-run sets the screen's loading flag, queues
 * a job with the service at the stored tier and then polls the job's status until it ends, when
 * the screen is updated if that clip still has the focus. Separately, the number of clips needing
 * a transcript is counted in the background, one count at a time. Without a service nothing is
 * queued, and without preferences the tier is kept in this object.
 */
#include "transcript_ui/TranscriptionControls.h"

#include "platform/Background.h"
#include "speech/TranscriptionService.h"
#include "store/AppPreferences.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"
#include "transcript_ui/TranscribeAll.h"
#include "transcript_ui/TranscriptLoadMemo.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptionControlTexts.h"

#include <QPointer>
#include <QTimer>

#include <fmt/format.h>

namespace dorvik {
namespace {

namespace texts = transcription_texts;
using Phase = TranscriptionJobStatus::Phase;

constexpr const char* kLog = "transcript";

// The memo's answers as the transcribe-all rules ask for them.
transcribe_all::TranscriptLoads loadsThrough(std::shared_ptr<TranscriptLoadMemo> transcripts) {
    // The returned function holds a share of the memo, so the memo lives as long as the function
    // does, even on a pool thread after the controls are gone.
    return [transcripts = std::move(transcripts)](const Project& project, const VideoItem& clip) {
        return transcripts->loads(project, clip);
    };
}

// Counts on the shared pool over the project as it was when asked.
QCoro::Task<> countInBackground(std::optional<Project> project, transcribe_all::ClipFile files,
                                std::shared_ptr<TranscriptLoadMemo> transcripts,
                                std::function<void(std::size_t)> deliver) {
    // The work owns its inputs. The function's parameters are values for the same reason: the
    // coroutine is suspended while the count runs, when references to a caller's locals would
    // dangle.
    auto count = [project = std::move(project), files = std::move(files), transcripts = std::move(transcripts)] {
        // A project that is absent is passed on as null.
        return transcribe_all::countNeedingTranscription(project ? &*project : nullptr, files,
                                                         transcribe_all::sourceExists, loadsThrough(transcripts));
    };
    const std::size_t counted = co_await background::run(std::move(count));
    deliver(counted);
}

// progress × 100 as "%.0f" prints it.
QString percent(double progress) { return QString::fromStdString(fmt::format("{:.0f}", progress * 100)); }

}  // namespace

const std::vector<TranscriptionControls::TierChoice>& TranscriptionControls::offeredTiers() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The order matters: selectedSegment answers an index into this list.
    static const std::vector<TierChoice> tiers{{TranscriptionModelTier::fast, texts::kFast},
                                               {TranscriptionModelTier::accurate, texts::kAccurate}};
    return tiers;
}

TranscriptionModelTier TranscriptionControls::displayedTier(TranscriptionModelTier tier) {
    // Stored tiers can be ones the screen does not offer; these are described as Fast.
    return tier == TranscriptionModelTier::accurate ? tier : TranscriptionModelTier::fast;
}

QString TranscriptionControls::tierDescription(TranscriptionModelTier tier) {
    return displayedTier(tier) == TranscriptionModelTier::accurate ? texts::kAccurateDescription
                                                                   : texts::kFastDescription;
}

QString TranscriptionControls::modelLine(TranscriptionModelTier tier) {
    return texts::kModelLinePrefix +
           (displayedTier(tier) == TranscriptionModelTier::accurate ? texts::kAccurateModel : texts::kFastModel);
}

QString TranscriptionControls::statusText(const std::optional<TranscriptionJobStatus>& status) {
    // A job just queued may have no status yet, so a missing status reads as loading and not as a
    // failure.
    if (!status) return texts::kLoading;
    switch (status->phase) {
        case Phase::extractingAudio: return texts::kExtractingAudio;
        // A progress of 0.42 gives 42 and the line ends in 42%.
        case Phase::transcribing: return texts::kTranscribing.arg(percent(status->progress));
        case Phase::writingSidecar: return texts::kSaving;
        case Phase::diarizing: return texts::kLabellingSpeakers.arg(percent(status->progress));
        case Phase::done: return texts::kDone;
        case Phase::cancelled: return texts::kCancelled;
    }
    // Reached only by a phase value outside the cases above.
    return texts::kLoading;
}

TranscriptionControls::TranscriptionControls(TranscriptScreenModel& screen, ProjectStore& store,
                                             TranscriptionService* service, AppPreferences* preferences,
                                             QObject* parent)
    : QObject(parent),
      screen_(screen),
      store_(store),
      service_(service),
      preferences_(preferences),
      unsavedTier_(screen.localTier()) {
    // Polling waits through this function. The timer has this object as its context, so a wake
    // still pending when the controls are destroyed is dropped and never runs on a dead object.
    schedule_ = [this](std::chrono::milliseconds delay, std::function<void()> wake) {
        QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(wake));
    };
    if (service_)
        connect(service_, &TranscriptionService::activeJobsChanged, this, &TranscriptionControls::jobsChanged);
}

TranscriptionControls::~TranscriptionControls() = default;

std::optional<std::size_t> TranscriptionControls::selectedSegment() const {
    const auto& tiers = offeredTiers();
    // Compares the tier itself, not displayedTier: a tier that is not offered selects no segment,
    // though its description reads as Fast.
    for (std::size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].tier == screen_.localTier()) return i;
    return std::nullopt;
}

void TranscriptionControls::chooseTier(TranscriptionModelTier tier) {
    screen_.setLocalTier(tier);
    if (preferences_)
        preferences_->setTranscriptionTier(tier);
    else
        unsavedTier_ = tier;
    // Emitted after both the screen and the stored tier have changed, so a listener reads the new
    // value from either.
    emit tierChanged();
}

TranscriptionModelTier TranscriptionControls::storedTier() const {
    // The tier jobs are queued with. unsavedTier_ starts as the screen's local tier and is used
    // only when there are no preferences.
    return preferences_ ? preferences_->transcriptionTier() : unsavedTier_;
}

std::optional<TranscriptionJobStatus> TranscriptionControls::status(const std::string& clipId) const {
    return service_ ? service_->status(clipId) : std::nullopt;
}

bool TranscriptionControls::isRunning(const std::string& clipId) const {
    const auto s = status(clipId);
    // A clip without a status, or without a service to ask, is not running.
    return s && !s->ended();
}

QString TranscriptionControls::transcriptionStatusText(const VideoItem& clip) const { return statusText(status(clip.id)); }

std::optional<QString> TranscriptionControls::errorText(const VideoItem& clip) const {
    const auto s = status(clip.id);
    if (!s || !s->error) return std::nullopt;
    return QString::fromStdString(*s->error);
}

TranscriptionControls::PaneContent TranscriptionControls::paneContent(const VideoItem& clip) const {
    // The order ranks the panes: a loaded transcript hides the loading line, and loading hides the
    // error of an earlier job. The empty state is left for a clip with none of these.
    if (screen_.transcript()) return PaneContent::text;
    if (screen_.isLoadingTranscript()) return PaneContent::statusLine;
    return errorText(clip) ? PaneContent::errorView : PaneContent::emptyState;
}

std::optional<QString> TranscriptionControls::failureBesideText(const VideoItem& clip) const {
    // In the other panes the failure is either the pane's own content or hidden while loading, so
    // it would be shown twice or too early.
    if (paneContent(clip) != PaneContent::text) return std::nullopt;
    return errorText(clip);
}

TranscriptionControls::ToolbarControl TranscriptionControls::toolbarControl(const VideoItem& clip) const {
    // A running job comes first, so Cancel is offered even while an older transcript is on show.
    if (isRunning(clip.id)) return ToolbarControl::cancel;
    return screen_.transcript() ? ToolbarControl::retranscribe : ToolbarControl::none;
}

void TranscriptionControls::startTranscription(const VideoItem& clip) {
    if (!service_) return;
    // Set before queueing so the pane shows the status line at once; poll clears it when the job
    // ends.
    screen_.setLoadingTranscript(true);
    service_->enqueue(clip, storedTier(), store_, true);
    follow(clip);
}

void TranscriptionControls::rerunTranscription(const VideoItem& clip, TranscriptionModelTier tier) {
    if (!service_) return;
    // The tier is stored before queueing because the job below takes its tier from storedTier().
    if (preferences_)
        preferences_->setTranscriptionTier(tier);
    else
        unsavedTier_ = tier;
    screen_.setLoadingTranscript(true);
    // paneContent prefers a transcript to the loading flag, so the old text has to go for the
    // status line to appear.
    screen_.clearTranscript();
    service_->enqueue(clip, storedTier(), store_, true);
    follow(clip);
}

void TranscriptionControls::cancel(const VideoItem& clip) {
    if (service_) service_->cancel(clip.id);
}

std::vector<VideoItem> TranscriptionControls::clipsNeedingTranscription() const {
    const Project* project = store_.project();
    if (!project) return {};
    // Applies the same file and memo checks as the background count, but on the calling thread.
    return transcribe_all::clipsNeedingTranscription(project,
                                                     transcribe_all::resolvedFiles(*project, ClipFileResolver(store_)),
                                                     transcribe_all::sourceExists, loadsThrough(transcripts_));
}

void TranscriptionControls::transcribeAll() {
    if (!service_) return;
    // The tier goes in as a function, so each call of it answers the tier stored at that moment.
    transcribe_all::queue(clipsNeedingTranscription(), *service_, store_, [this] { return storedTier(); });
}

void TranscriptionControls::countNeeding() {
    // Requests made during a count are folded together: three calls while one runs lead to a
    // single further count, started by finishCount.
    if (counting_) {
        recount_ = true;
        return;
    }
    counting_ = true;
    recount_ = false;
    // Without a project the count still runs, with an empty snapshot and a resolver that finds no
    // file, so that finishCount is reached and clears counting_.
    const Project* project = store_.project();
    std::optional<Project> snapshot = project ? std::optional<Project>(*project) : std::nullopt;  // shares its clips
    // The resolver answers here, on the GUI thread, from the store; the files are looked for on the pool.
    transcribe_all::ClipFile files =
        project ? transcribe_all::resolvedFiles(*project, ClipFileResolver(store_))
                : transcribe_all::ClipFile([](const VideoItem&) { return std::optional<std::filesystem::path>(); });
    // The controls may be destroyed while the pool is counting; the guarded pointer is then null
    // and the result is dropped.
    QPointer<TranscriptionControls> self(this);
    std::function<void(std::size_t)> deliver = [self](std::size_t count) {
        if (self) self->finishCount(count);
    };
    background::detach(countInBackground(std::move(snapshot), std::move(files), transcripts_, std::move(deliver)),
                       kLog);
}

void TranscriptionControls::finishCount(std::size_t count) {
    // Cleared before anything else, or the countNeeding call below would only set recount_ again
    // and no count would start.
    counting_ = false;
    const bool changed = count != needingCount_;
    needingCount_ = count;
    if (changed) emit needingCountChanged();
    // If a listener of the signal above has already started a count, recount_ is false by now and
    // no second one is requested.
    if (recount_) countNeeding();
}

bool TranscriptionControls::isFocused(const std::string& clipId) const {
    const auto focused = screen_.focusedClip();
    return focused && focused->id == clipId;
}

void TranscriptionControls::follow(const VideoItem& clip) {
    // One is added for each followed job, not for each look at it; poll takes it off once, when
    // the job has ended.
    ++pendingPolls_;
    poll(clip);
}

// One pass of the poll: done, cancelled and failed end it, anything else (no status yet, a running phase)
// looks again after the interval.
void TranscriptionControls::poll(const VideoItem& clip) {
    const auto s = status(clip.id);
    const bool done = s && s->phase == Phase::done;
    // The error is tested beside the phase because a failure is reported through that field, not
    // by a phase of its own.
    if (!s || !(done || s->phase == Phase::cancelled || s->error)) {
        // The wake runs after this call has returned, when the caller's clip may be gone, so it
        // carries a copy.
        const VideoItem again = clip;
        schedule_(kPollInterval, [this, again] { poll(again); });
        return;
    }
    // Counted down before the focus check, so a job whose clip has lost the focus is taken off
    // too.
    --pendingPolls_;
    // The loading flag and the transcript belong to the focused clip; a job ending for another
    // clip must leave them alone.
    if (!isFocused(clip.id)) return;
    screen_.setLoadingTranscript(false);
    // A failed job wrote no sidecar: one that is there is the transcript a failed re-run was to replace.
    if (done || s->error) screen_.reloadTranscript(clip);
}

}  // namespace dorvik
