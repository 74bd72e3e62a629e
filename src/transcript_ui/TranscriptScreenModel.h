#pragma once
// The transcript workspace's state and decisions, without widgets. It lives while the workspace is shown
// and starts afresh each time it comes back. It decides which clip the screen shows (the focused clip),
// loads that clip into the shared player and its transcript from the clip's sidecar, keeps the search, the
// text selection's time range, the subclip being edited with its trim drafts and the speaker filter, and
// answers the text view's gestures and the screen's Delete and Escape keys. Modal questions go through
// TranscriptDialogs; the shared player through PlayerEngine. GUI thread only.
#include "model/Project.h"
#include "model/Transcript.h"
#include "model/TranscriptionModelTier.h"
#include "transcript_ui/SubclipMark.h"
#include "transcript_ui/TimeRange.h"
#include "transcript_ui/TranscriptTextLayout.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik {

class PlayerEngine;
class ProjectStore;
class ReviewState;
class TranscriptDialogs;
class TranscriptionService;
class TranscriptSubclips;

class TranscriptScreenModel : public QObject {
    Q_OBJECT
public:
    struct ActiveSpeakerFilter {
        enum class Mode { dim, hide };
        std::string id;
        Mode mode = Mode::dim;
        friend bool operator==(const ActiveSpeakerFilter&, const ActiveSpeakerFilter&) = default;
    };
    // What the screen's key handler does with a key press.
    enum class KeyOutcome { passOn, swallow };
    // The keys the screen looks at.
    enum class ScreenKey { deleteBackward, deleteForward, escape, other };
    // Puts a clip into the shared player (the window's player loading, with the clip's preview composition);
    // nothing is loaded without one.
    using ClipLoader = std::function<void(const VideoItem& clip)>;

    TranscriptScreenModel(ProjectStore& store, ReviewState& review, PlayerEngine& engine, TranscriptDialogs& dialogs,
                          TranscriptionModelTier tier, TranscriptionService* transcription = nullptr,
                          QObject* parent = nullptr);
    ~TranscriptScreenModel() override;

    void setClipLoader(ClipLoader loader) { loadClip_ = std::move(loader); }
    // Where seeks go; the engine when none is set.
    using Seeker = std::function<void(double seconds)>;
    void setSeeker(Seeker seeker) { seek_ = std::move(seeker); }

    // The screen appeared (focus the clip, take the keys) or went (give the keys back).
    void appear();
    void disappear();
    bool isShown() const { return shown_; }
    bool keyMonitorInstalled() const { return keyMonitorInstalled_; }

    // The clip the screen shows: the review's selected clip, else the first clip marked for export that is
    // not rejected, else the first not rejected, else the first; none without a project or clips.
    std::optional<VideoItem> focusedClip() const;
    void focusClip(const VideoItem& clip);
    // The clip's transcript from its sidecar (none when it has none or it cannot be read).
    void reloadTranscript(const VideoItem& clip);
    // The transcription controls' writes: a job requested or seen to end, a re-run dropping the shown
    // transcript, and the tier picker's choice.
    void setLoadingTranscript(bool loading);
    void clearTranscript();
    void setLocalTier(TranscriptionModelTier tier) { localTier_ = tier; }

    // The clip picker: speech-marked clips (not rejected, speech true) in project order; choosing one selects it.
    // The records are the store's, valid until its project changes.
    std::vector<const VideoItem*> pickerClips() const;
    void chooseClip(const std::string& clipId);
    // "<position> / <count>" among the speech-marked clips (position 1 when the focused clip is not one).
    QString positionText() const;

    // The transcript as the pane shows it: under a hide filter only that speaker's cues.
    std::optional<Transcript> displayedTranscript() const;
    // The subclips the text underlines: only the active one (with its drafts) while one is edited.
    std::vector<SubclipMark> subclipMarks(const VideoItem& clip) const;
    std::optional<std::string> dimTarget() const;
    // The text view's inputs at the player's current time.
    TranscriptTextLayout::Inputs textInputs(const VideoItem& clip) const;
    // "<n> cues · <model> · <language>", "?" for what is missing.
    QString clipInfoLine() const;

    // Search.
    void setSearchQuery(const QString& query);
    void recomputeSearchMatches();
    void stepSearchMatch(bool forward);
    void clearSearch();
    void focusSearchField();
    void setSearchFieldFocused(bool focused);
    // "k / n", "0 hits", or empty while there is no query.
    QString searchCounterText() const;

    // The text view's gestures.
    // The selected words' time span and, when the text view knows them, the ids of their cues.
    void updateSelectedTimeRange(std::optional<TimeRange> range, std::vector<std::string> cueIds = {});
    void clickAtTime(double seconds);
    void activateSubclipById(const std::string& id);
    void revertTrimDraft();
    void setSpeakerFilter(std::optional<ActiveSpeakerFilter> filter);
    // A speaker edit's transcript takes the place of the shown one (SpeakersPanelModel writes the sidecar).
    void storeEditedTranscript(Transcript transcript);

    // The screen's key handler: Delete and Forward Delete ask to delete or reject, Escape clears the subclip
    // multi-selection; typing in a text control and keys with Ctrl, Alt or Meta pass on.
    KeyOutcome handleKeyDown(ScreenKey key, bool textInputFocused, bool command, bool option, bool control);
    void deleteKeyPressed();
    void confirmRejectClip(const VideoItem& clip);

    // Export.
    std::optional<std::string> filteredSpeakerName() const;
    QString proposedExportName(const VideoItem& clip) const;
    // Asks where, then writes the shown transcript there off the GUI thread; a failure is shown once it is known.
    QCoro::Task<> exportTranscript(VideoItem clip);

    // State.
    const std::optional<std::string>& activeSubclipId() const { return activeSubclipId_; }
    const std::optional<Transcript>& transcript() const { return transcript_; }
    bool isLoadingTranscript() const { return isLoadingTranscript_; }
    const std::optional<TimeRange>& selectedTimeRange() const { return selectedTimeRange_; }
    const std::vector<std::string>& selectedCueIds() const { return selectedCueIds_; }
    TranscriptionModelTier localTier() const { return localTier_; }
    const QString& searchQuery() const { return searchQuery_; }
    const std::vector<SubclipMark>& searchMatches() const { return searchMatches_; }
    const std::optional<int>& activeSearchIndex() const { return activeSearchIndex_; }
    bool searchFieldFocused() const { return searchFieldFocused_; }
    const std::optional<ActiveSpeakerFilter>& speakerFilter() const { return speakerFilter_; }
    const std::set<std::string>& multiSelectedSubclipIds() const { return multiSelectedSubclipIds_; }
    const std::optional<double>& trimDraftIn() const { return trimDraftIn_; }
    const std::optional<double>& trimDraftOut() const { return trimDraftOut_; }
    void setMultiSelectedSubclipIds(std::set<std::string> ids);

    // The subclip list, its trim editor and the subclips made from the selected words.
    TranscriptSubclips& subclips() const { return *subclips_; }

signals:
    void focusedClipChanged();
    void transcriptChanged();
    void selectionChanged();
    void searchChanged();
    void searchFieldFocusRequested();
    void subclipChanged();
    void speakerFilterChanged();

private:
    const Project* project() const;
    void followFocus();
    void seek(double seconds);

    ProjectStore& store_;
    ReviewState& review_;
    PlayerEngine& engine_;
    TranscriptDialogs& dialogs_;
    TranscriptionService* transcription_;
    ClipLoader loadClip_;
    Seeker seek_;
    bool shown_ = false;
    std::optional<std::string> shownClipId_;

    std::optional<std::string> activeSubclipId_;
    std::optional<Transcript> transcript_;
    bool isLoadingTranscript_ = false;
    std::optional<TimeRange> selectedTimeRange_;
    std::vector<std::string> selectedCueIds_;
    TranscriptionModelTier localTier_;
    QString searchQuery_;
    std::vector<SubclipMark> searchMatches_;
    std::optional<int> activeSearchIndex_;
    bool searchFieldFocused_ = false;
    std::optional<ActiveSpeakerFilter> speakerFilter_;
    std::set<std::string> multiSelectedSubclipIds_;
    std::optional<std::string> subclipMultiSelectAnchor_;
    bool keyMonitorInstalled_ = false;
    std::optional<double> trimDraftIn_;
    std::optional<double> trimDraftOut_;

    friend class TranscriptSubclips;
    std::unique_ptr<TranscriptSubclips> subclips_;
};

}  // namespace dorvik
