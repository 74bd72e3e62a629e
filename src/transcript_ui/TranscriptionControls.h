#pragma once
// The transcript screen's transcription controls: the tier picker, starting, re-running and cancelling a job
// for a clip, the status text while it runs, and which of the text, the status line, the empty state or the
// error view the pane shows. Each request is followed by a poll that reads the clip's status every 0.3 s
// until the job has ended; the poll is driven by an injected scheduler so tests step it by hand.
//
// A poll that sees its job end touches the screen only while its clip is still the focused clip: otherwise
// the finished transcript of one clip would be shown (and subclips made from it) under another. The focus
// handler reads the transcript afresh when the clip is focused again. GUI thread only.
#include "model/Project.h"
#include "model/TranscriptionModelTier.h"
#include "speech/TranscriptionJobStatus.h"
#include "transcript_ui/TranscriptLoadMemo.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class AppPreferences;
class ProjectStore;
class TranscriptScreenModel;
class TranscriptionService;

class TranscriptionControls : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{300};
    // Calls `wake` once after `delay`, on the GUI thread; it may never call it once the controls are gone.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> wake)>;

    struct TierChoice {
        TranscriptionModelTier tier;
        QString label;
    };
    // The two tiers the screen offers, in picker and menu order.
    static const std::vector<TierChoice>& offeredTiers();
    // The tier whose description and model the picker shows: a tier the screen does not offer shows as Fast.
    static TranscriptionModelTier displayedTier(TranscriptionModelTier tier);
    static QString tierDescription(TranscriptionModelTier tier);
    static QString modelLine(TranscriptionModelTier tier);
    // The status line's text for a clip's status (none: no entry yet). The error is not looked at.
    static QString statusText(const std::optional<TranscriptionJobStatus>& status);

    // What the pane shows for the focused clip, and what the toolbar's trailing end holds.
    enum class PaneContent { text, statusLine, emptyState, errorView };
    enum class ToolbarControl { none, cancel, retranscribe };

    // Without a service no job can start (the pane still reads sidecars); without preferences the tier
    // lives only as long as the screen.
    TranscriptionControls(TranscriptScreenModel& screen, ProjectStore& store, TranscriptionService* service,
                          AppPreferences* preferences, QObject* parent = nullptr);
    ~TranscriptionControls() override;

    // Replaces the timer behind the poll (tests).
    void setScheduler(Scheduler scheduler) { schedule_ = std::move(scheduler); }

    // The picker's selected segment (an index of offeredTiers()), none while a tier it does not offer is kept.
    std::optional<std::size_t> selectedSegment() const;
    // A segment or menu choice: the screen's tier (picker only) and the stored preference.
    void chooseTier(TranscriptionModelTier tier);
    // The tier new jobs run at: the stored preference, read afresh.
    TranscriptionModelTier storedTier() const;

    std::optional<TranscriptionJobStatus> status(const std::string& clipId) const;
    // A status without an error whose phase comes before done.
    bool isRunning(const std::string& clipId) const;
    QString transcriptionStatusText(const VideoItem& clip) const;
    // The failure of the clip's latest job, verbatim.
    std::optional<QString> errorText(const VideoItem& clip) const;
    PaneContent paneContent(const VideoItem& clip) const;
    // The failure of the clip's latest job while its transcript stays shown (a re-run that failed leaves the
    // sidecar it would have replaced); none otherwise.
    std::optional<QString> failureBesideText(const VideoItem& clip) const;
    ToolbarControl toolbarControl(const VideoItem& clip) const;

    // "Transcribe" and "Retry".
    void startTranscription(const VideoItem& clip);
    // An item of "Retranscribe…": the tier is stored, the shown transcript goes until the job has ended; a
    // failed re-run brings the clip's sidecar back beside its failure.
    void rerunTranscription(const VideoItem& clip, TranscriptionModelTier tier);
    // "Cancel": graceful first, hard on a second press.
    void cancel(const VideoItem& clip);

    // The clip header's button: every speech-marked clip without a transcript, at the stored tier.
    std::vector<VideoItem> clipsNeedingTranscription() const;
    void transcribeAll();
    // How many clips transcribeAll() would queue, as last counted. The count looks for each candidate's file,
    // thousands of them in a large project, so countNeeding() runs it off the GUI thread and
    // needingCountChanged follows; a count asked for while one runs starts once that one has ended.
    std::size_t needingCount() const { return needingCount_; }
    void countNeeding();

    // Polls that have not yet seen their job end.
    int pendingPolls() const { return pendingPolls_; }

signals:
    // A job's status changed (the status line, the toolbar and the empty state follow it).
    void jobsChanged();
    void tierChanged();
    void needingCountChanged();

private:
    void follow(const VideoItem& clip);
    void poll(const VideoItem& clip);
    bool isFocused(const std::string& clipId) const;
    void finishCount(std::size_t count);

    TranscriptScreenModel& screen_;
    ProjectStore& store_;
    TranscriptionService* service_;
    AppPreferences* preferences_;
    Scheduler schedule_;
    TranscriptionModelTier unsavedTier_;
    int pendingPolls_ = 0;
    std::size_t needingCount_ = 0;
    // What the counts learned of the clips' sidecars, shared with the count running on the pool.
    std::shared_ptr<TranscriptLoadMemo> transcripts_ = std::make_shared<TranscriptLoadMemo>();
    bool counting_ = false;
    bool recount_ = false;
};

}  // namespace dorvik
