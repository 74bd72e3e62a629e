/*
 * Holds the state of the transcript screen and turns gestures, keys and store changes into updates
 * of it. Selection and project changes both reach followFocus, which works out the focused clip
 * again and, when its id differs from the one last shown, runs focusClip to reset the per-clip
 * state, fill the player and read the sidecar. Search runs over the displayed transcript, so the
 * speaker filter feeds into it and a changed filter searches again. Subclip work is handed to
 * TranscriptSubclips, which writes this object's private fields directly. Dialogs may run an event
 * loop, so ids are copied before a question is asked.
 */
#include "transcript_ui/TranscriptScreenModel.h"

#include "platform/Background.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "speech/ModelTierFiles.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptExport.h"
#include "transcript_ui/TranscriptSearch.h"
#include "transcript_ui/TranscriptSubclips.h"
#include "transcript_ui/TranscriptTexts.h"
#include "transcript_ui/TranscriptionControlTexts.h"

#include <QPointer>
#include <Qt>

#include <exception>

namespace dorvik {
namespace {

// The one rule for what the picker offers: a rejected clip drops out even when its speech flag is
// true. The list and the position counter share it through pickerClips.
bool isSpeechMarked(const VideoItem& clip) { return !clip.rejected && clip.hasSpeech == true; }

// A transcript records the model variant it was made with; the user knows it by the tier they picked. A
// variant of no tier (a sidecar from elsewhere) is shown as recorded.
QString modelText(const std::string& variant) {
    namespace texts = transcription_texts;
    using Tier = TranscriptionModelTier;
    // Each tier is mapped to its variant and compared with the recorded one. The first hit wins,
    // so the order here decides if two tiers were ever to use the same variant.
    for (const auto& [tier, name] : {std::pair{Tier::fast, texts::kFast}, std::pair{Tier::balanced, texts::kBalanced},
                                     std::pair{Tier::accurate, texts::kAccurate},
                                     std::pair{Tier::highestAccuracy, texts::kHighestAccuracy}})
        if (modelVariant(tier) == variant) return name;
    return QString::fromStdString(variant);
}

}  // namespace

// The store, review, engine and dialogs are kept as references and have to outlive the model.
// Nothing is loaded here: that waits for appear, so a loader or seeker can still be set in
// between.
TranscriptScreenModel::TranscriptScreenModel(ProjectStore& store, ReviewState& review, PlayerEngine& engine,
                                             TranscriptDialogs& dialogs, TranscriptionModelTier tier,
                                             TranscriptionService* transcription, QObject* parent)
    : QObject(parent),
      store_(store),
      review_(review),
      engine_(engine),
      dialogs_(dialogs),
      transcription_(transcription),
      localTier_(tier) {
    subclips_ = std::make_unique<TranscriptSubclips>(*this, store_, engine_, dialogs_);
    // Both signals are needed: the focused clip moves when another one is selected, but also when
    // an edit removes or rejects the clip that the fallback in focusedClip had chosen.
    connect(&review_, &ReviewState::selectedVideoIdChanged, this, &TranscriptScreenModel::followFocus);
    connect(&store_, &ProjectStore::projectChanged, this, &TranscriptScreenModel::followFocus);
}

// Defined here rather than in the header because the unique_ptr needs the complete
// TranscriptSubclips type to delete it, and the header only declares that class.
TranscriptScreenModel::~TranscriptScreenModel() = default;

const Project* TranscriptScreenModel::project() const { return store_.project(); }

void TranscriptScreenModel::appear() {
    // A second call while shown does nothing, so the active subclip and the text selection are not
    // reset by a repeated show.
    if (shown_) return;
    shown_ = true;
    const auto clip = focusedClip();
    // Set even when there is no clip, so that followFocus can tell later that a first clip has
    // arrived: an empty id then differs from the new one.
    shownClipId_ = clip ? std::optional<std::string>(clip->id) : std::nullopt;
    // The placeholder (no clip) has no handlers and takes no keys.
    if (!clip) return;
    focusClip(*clip);
    keyMonitorInstalled_ = true;
}

void TranscriptScreenModel::disappear() {
    // The shown clip's id stays as it was; appear works it out again, and followFocus ignores
    // every change until then.
    shown_ = false;
    keyMonitorInstalled_ = false;
}

// A change of the focused clip's id runs the focus handler; the first appearance already did.
void TranscriptScreenModel::followFocus() {
    if (!shown_) return;
    const auto clip = focusedClip();
    const std::optional<std::string> id = clip ? std::optional<std::string>(clip->id) : std::nullopt;
    // Most project edits leave the focused clip's id alone. Returning here keeps the active
    // subclip, the selection and the player position across them; only a different id resets the
    // screen.
    if (id == shownClipId_) return;
    shownClipId_ = id;
    if (!clip) {
        // Without a clip the keys are given back, as in appear, and only the focus signal goes
        // out. The transcript read last stays in its field.
        keyMonitorInstalled_ = false;
        emit focusedClipChanged();
        return;
    }
    keyMonitorInstalled_ = true;
    focusClip(*clip);
}

// Returns a copy, so callers can keep using the clip after a dialog or an edit has replaced the
// project.
std::optional<VideoItem> TranscriptScreenModel::focusedClip() const {
    const Project* current = project();
    if (!current || current->videos.empty()) return std::nullopt;
    // An explicit selection wins even if that clip is rejected. An id the project no longer holds
    // falls through to the rules below.
    if (const auto& id = review_.selectedVideoId())
        if (const VideoItem* clip = current->videos.find(*id)) return *clip;
    // With clips A (rejected, marked for export), B (unmarked) and C (marked), this loop picks C.
    // Without C the next loop picks B, and with A alone the last line returns A.
    for (const VideoItem& clip : current->videos)
        if (clip.selectedForExport && !clip.rejected) return clip;
    for (const VideoItem& clip : current->videos)
        if (!clip.rejected) return clip;
    return current->videos.front();
}

void TranscriptScreenModel::focusClip(const VideoItem& clip) {
    // Must come before the selection is set: a change signal from there leads back into
    // followFocus, which returns at once because the ids already match. Set later, it would focus
    // the same clip a second time.
    shownClipId_ = clip.id;
    review_.setSelectedVideoId(clip.id);
    // The old clip's subclip and word selection are dropped before anything is loaded or
    // signalled, so a listener woken by transcriptChanged does not pair the new transcript with
    // them.
    activeSubclipId_.reset();
    selectedTimeRange_.reset();
    selectedCueIds_.clear();
    if (loadClip_) loadClip_(clip);
    reloadTranscript(clip);
    emit focusedClipChanged();
    emit selectionChanged();
    emit subclipChanged();
}

void TranscriptScreenModel::reloadTranscript(const VideoItem& clip) {
    const Project* current = project();
    // Without a project there is no sidecar to look for, and the shown transcript and the loading
    // flag stay as they are.
    if (!current) return;
    // No signal of its own is needed: transcriptChanged below covers the flag too, and goes out
    // even when the loaded transcript is empty.
    isLoadingTranscript_ = false;
    transcript_ = TranscriptSidecarStore::load(clip.id, *current);
    emit transcriptChanged();
}

void TranscriptScreenModel::setLoadingTranscript(bool loading) {
    if (loading == isLoadingTranscript_) return;
    isLoadingTranscript_ = loading;
    // Loading shares the transcript's signal, so a listener has to read both the flag and the
    // transcript when it arrives.
    emit transcriptChanged();
}

void TranscriptScreenModel::clearTranscript() {
    if (!transcript_) return;
    transcript_.reset();
    emit transcriptChanged();
}

// The pointers lead into the store's project. Use them at once and do not keep them across an
// edit; chooseClip takes an id for that reason.
std::vector<const VideoItem*> TranscriptScreenModel::pickerClips() const {
    std::vector<const VideoItem*> clips;
    if (const Project* current = project())
        for (const VideoItem& clip : current->videos)
            if (isSpeechMarked(clip)) clips.push_back(&clip);
    return clips;
}

void TranscriptScreenModel::chooseClip(const std::string& clipId) {
    const Project* current = project();
    const VideoItem* chosen = current ? current->videos.find(clipId) : nullptr;
    if (!chosen) return;
    // Copied because the selection change below runs listeners, and the pointer is good only as
    // long as the project is not replaced.
    const VideoItem clip = *chosen;
    // Taken before the selection moves: the focus change it brings resets the active subclip.
    const std::optional<std::string> active = activeSubclipId_;
    review_.setSelectedVideoId(clip.id);
    if (active) {
        bool owns = false;
        for (const Subclip& subclip : clip.subclips) owns = owns || subclip.id == *active;
        // Only a subclip of another clip is left. If subclip s1 of clip A was active and B is
        // chosen, B does not hold s1, so the player's constraint goes as well; choosing A again
        // leaves both in place.
        if (!owns) {
            activeSubclipId_.reset();
            engine_.clearPlaybackConstraint();
            emit subclipChanged();
        }
    }
}

QString TranscriptScreenModel::positionText() const {
    const auto clips = pickerClips();
    const auto focused = focusedClip();
    // Counting starts at 1 for the reader. With five speech clips and the third focused the text
    // is "3 / 5"; a focused clip outside the list keeps the starting value and gives "1 / 5".
    std::size_t position = 1;
    for (std::size_t i = 0; focused && i < clips.size(); ++i)
        if (clips[i]->id == focused->id) position = i + 1;
    return QStringLiteral("%1 / %2").arg(position).arg(clips.size());
}

std::optional<Transcript> TranscriptScreenModel::displayedTranscript() const {
    if (!transcript_) return std::nullopt;
    // A dim filter leaves every cue in place and works through dimTarget instead. Only hide pays
    // for the filtered copy.
    if (!speakerFilter_ || speakerFilter_->mode != ActiveSpeakerFilter::Mode::hide) return transcript_;
    Transcript shown = *transcript_;
    std::erase_if(shown.cues, [this](const TranscriptCue& cue) { return cue.speakerId != speakerFilter_->id; });
    return shown;
}

std::vector<SubclipMark> TranscriptScreenModel::subclipMarks(const VideoItem& clip) const {
    std::vector<SubclipMark> marks;
    if (activeSubclipId_) {
        for (const Subclip& subclip : clip.subclips) {
            if (subclip.id != *activeSubclipId_) continue;
            // Drafts replace the stored edges one by one, so the underline follows a trim before
            // it is applied. With a stored range of 10 to 20 and an in draft of 12, the mark runs
            // from 12 to 20.
            return {{subclip.id, trimDraftIn_.value_or(subclip.inSeconds), trimDraftOut_.value_or(subclip.outSeconds), true}};
        }
    }
    // Also reached when the active id is not among this clip's subclips: then all of them are
    // marked, none as active.
    for (const Subclip& subclip : clip.subclips) marks.push_back({subclip.id, subclip.inSeconds, subclip.outSeconds, false});
    return marks;
}

std::optional<std::string> TranscriptScreenModel::dimTarget() const {
    if (speakerFilter_ && speakerFilter_->mode == ActiveSpeakerFilter::Mode::dim) return speakerFilter_->id;
    return std::nullopt;
}

TranscriptTextLayout::Inputs TranscriptScreenModel::textInputs(const VideoItem& clip) const {
    TranscriptTextLayout::Inputs inputs;
    // A snapshot: the time is read once per call, so the caller has to ask again for the highlight
    // to follow playback.
    inputs.activeTimeSeconds = engine_.currentTime().seconds();
    inputs.subclipRanges = subclipMarks(clip);
    inputs.searchMatches = searchMatches_;
    // An index into the matches passed just above; the two have to come from the same search.
    inputs.activeSearchMatchIndex = activeSearchIndex_;
    inputs.autoScrollToActiveCue = true;
    inputs.dimNonMatchingSpeakerId = dimTarget();
    return inputs;
}

QString TranscriptScreenModel::clipInfoLine() const {
    if (!transcript_) return {};
    const QString model = transcript_->modelVersion ? modelText(*transcript_->modelVersion) : QStringLiteral("?");
    const QString language = transcript_->language ? QString::fromStdString(*transcript_->language) : QStringLiteral("?");
    // The count is of the whole transcript, even under a hide filter. The two texts go in with one
    // arg call, so a percent sign inside the model name is not taken for a place marker.
    return QStringLiteral("%1 cues \u00b7 %2 \u00b7 %3").arg(transcript_->cues.size()).arg(model, language);
}

// ---- search -------------------------------------------------------------------------------------------------

void TranscriptScreenModel::setSearchQuery(const QString& query) {
    // Setting the same text again must not search, because a search jumps the player back to the
    // first match.
    if (query == searchQuery_) return;
    searchQuery_ = query;
    recomputeSearchMatches();
}

void TranscriptScreenModel::recomputeSearchMatches() {
    // Old matches and their index go first, so an empty query, a missing transcript or a search
    // without hits ends with no matches and no index.
    searchMatches_.clear();
    activeSearchIndex_.reset();
    // The displayed transcript is a copy only under a hide filter.
    const bool hiding = speakerFilter_ && speakerFilter_->mode == ActiveSpeakerFilter::Mode::hide;
    if (!searchQuery_.isEmpty() && transcript_)
        searchMatches_ = transcript_search::findMatches(hiding ? *displayedTranscript() : *transcript_, searchQuery_);
    if (!searchMatches_.empty()) {
        activeSearchIndex_ = 0;
        // Every new search moves the player to its first match, including one caused by a changed
        // speaker filter.
        seek(searchMatches_.front().start);
    }
    emit searchChanged();
}

void TranscriptScreenModel::stepSearchMatch(bool forward) {
    const int n = int(searchMatches_.size());
    if (n == 0) return;
    const int i = activeSearchIndex_.value_or(0);
    // Wraps at both ends. With 3 matches, forward from index 2 gives 3 % 3 = 0, and back from
    // index 0 gives (0 + 3 - 1) % 3 = 2; adding n keeps the left side from going negative.
    activeSearchIndex_ = forward ? (i + 1) % n : (i + n - 1) % n;
    seek(searchMatches_[std::size_t(*activeSearchIndex_)].start);
    emit searchChanged();
}

void TranscriptScreenModel::clearSearch() {
    searchQuery_.clear();
    searchMatches_.clear();
    activeSearchIndex_.reset();
    emit searchChanged();
}

void TranscriptScreenModel::focusSearchField() {
    // Only while a transcript is shown: the search row exists only then.
    if (!transcript_) return;
    searchFieldFocused_ = true;
    emit searchFieldFocusRequested();
}

void TranscriptScreenModel::setSearchFieldFocused(bool focused) { searchFieldFocused_ = focused; }

QString TranscriptScreenModel::searchCounterText() const {
    if (searchQuery_.isEmpty()) return {};
    // No query gives an empty text and a query without hits gives its own text, so the two cases
    // look different. The index counts from 0, hence the added 1 below.
    if (searchMatches_.empty()) return transcript_texts::kNoHits;
    return QStringLiteral("%1 / %2").arg(activeSearchIndex_.value_or(0) + 1).arg(searchMatches_.size());
}

// ---- gestures -----------------------------------------------------------------------------------------------

void TranscriptScreenModel::seek(double seconds) {
    if (seek_)
        seek_(seconds);
    else
        engine_.seek(seconds);
}

void TranscriptScreenModel::updateSelectedTimeRange(std::optional<TimeRange> range, std::vector<std::string> cueIds) {
    // Cue ids mean nothing without a range. Dropping them first also makes a repeated "no
    // selection" compare equal below and send no signal.
    if (!range) cueIds.clear();
    if (range == selectedTimeRange_ && cueIds == selectedCueIds_) return;
    selectedTimeRange_ = range;
    selectedCueIds_ = std::move(cueIds);
    emit selectionChanged();
}

void TranscriptScreenModel::clickAtTime(double seconds) { seek(seconds); }

void TranscriptScreenModel::activateSubclipById(const std::string& id) {
    // Clicking the subclip already being edited keeps its unsaved drafts; going on would overwrite
    // them with the stored range.
    if (activeSubclipId_ == id) return;
    const auto clip = focusedClip();
    if (!clip) return;
    for (const Subclip& subclip : clip->subclips) {
        if (subclip.id != id) continue;
        activeSubclipId_ = id;
        trimDraftIn_ = subclip.inSeconds;
        trimDraftOut_ = subclip.outSeconds;
        engine_.clearPlaybackConstraint();
        seek(subclip.inSeconds);
        emit subclipChanged();
        return;
    }
}

void TranscriptScreenModel::revertTrimDraft() {
    const auto clip = focusedClip();
    if (!clip || !activeSubclipId_) return;
    for (const Subclip& subclip : clip->subclips) {
        if (subclip.id != *activeSubclipId_) continue;
        // Both edges are read from the store's current record, so this returns to the last applied
        // range, not to the one the subclip had when it was activated.
        trimDraftIn_ = subclip.inSeconds;
        trimDraftOut_ = subclip.outSeconds;
        emit subclipChanged();
        return;
    }
}

void TranscriptScreenModel::setSpeakerFilter(std::optional<ActiveSpeakerFilter> filter) {
    if (filter == speakerFilter_) return;
    speakerFilter_ = std::move(filter);
    emit speakerFilterChanged();
    // Hiding changes which cues can match, so old matches could point at cues no longer shown.
    // Listeners of the filter signal run before the new matches exist; searchChanged follows.
    recomputeSearchMatches();
}

void TranscriptScreenModel::storeEditedTranscript(Transcript transcript) {
    transcript_ = std::move(transcript);
    emit transcriptChanged();
}

void TranscriptScreenModel::setMultiSelectedSubclipIds(std::set<std::string> ids) {
    multiSelectedSubclipIds_ = std::move(ids);
    // The anchor belongs to the selection. Kept after clearing, the next range tap would extend
    // from a row the user no longer sees selected.
    if (multiSelectedSubclipIds_.empty()) subclipMultiSelectAnchor_.reset();
    emit subclipChanged();
}

// ---- keys ---------------------------------------------------------------------------------------------------

TranscriptScreenModel::KeyOutcome TranscriptScreenModel::handleKeyDown(ScreenKey key, bool textInputFocused,
                                                                        bool command, bool option, bool control) {
    // With a modifier held, or while text is being typed, Delete and Escape belong to someone
    // else, so they are passed on untouched.
    if (!keyMonitorInstalled_ || textInputFocused || command || option || control) return KeyOutcome::passOn;
    // The queued calls below use this object as their context, so Qt drops them if the model is
    // destroyed before they run.
    switch (key) {
        case ScreenKey::deleteBackward:
        case ScreenKey::deleteForward: {
            // The question opens after the key event has been handled.
            QMetaObject::invokeMethod(this, [this] { deleteKeyPressed(); }, Qt::QueuedConnection);
            return KeyOutcome::swallow;
        }
        case ScreenKey::escape:
            // Escape is swallowed only when it has something to clear; otherwise it stays
            // available to the rest of the window.
            if (multiSelectedSubclipIds_.empty()) return KeyOutcome::passOn;
            QMetaObject::invokeMethod(this, [this] { setMultiSelectedSubclipIds({}); }, Qt::QueuedConnection);
            return KeyOutcome::swallow;
        case ScreenKey::other: break;
    }
    return KeyOutcome::passOn;
}

void TranscriptScreenModel::deleteKeyPressed() {
    // The multi-selection, else the active subclip, is deleted; without either the key asks to reject the clip.
    if (!multiSelectedSubclipIds_.empty()) {
        subclips_->confirmDeleteSelectedSubclips();
        return;
    }
    const auto clip = focusedClip();
    if (!clip) return;
    if (activeSubclipId_) {
        for (const Subclip& subclip : clip->subclips)
            if (subclip.id == *activeSubclipId_) {
                subclips_->confirmDeleteActiveSubclip(subclip, *clip);
                return;
            }
    }
    // Also reached when the active id no longer names a subclip of the focused clip.
    confirmRejectClip(*clip);
}

void TranscriptScreenModel::confirmRejectClip(const VideoItem& clip) {
    // The edit below is a toggle, so asking for an already rejected clip would bring it back
    // instead.
    if (clip.rejected) return;
    // The id is copied because the project may change while the question is open.
    const std::string clipId = clip.id;
    if (dialogs_.confirm(transcript_texts::kRejectTitle,
                         transcript_texts::rejectInformative(QString::fromStdString(clip.fileName)),
                         {transcript_texts::kRejectButton, transcript_texts::kCancelButton}))
        store_.apply(clip_edits::toggleRejected(clipId));
}

// ---- export -------------------------------------------------------------------------------------------------

std::optional<std::string> TranscriptScreenModel::filteredSpeakerName() const {
    if (!speakerFilter_ || !transcript_ || !transcript_->speakers) return std::nullopt;
    for (const TranscriptSpeaker& speaker : *transcript_->speakers)
        if (speaker.id == speakerFilter_->id) return speaker.displayName;
    return std::nullopt;
}

QString TranscriptScreenModel::proposedExportName(const VideoItem& clip) const {
    std::optional<std::string> only;
    // Only hiding limits the exported text to one speaker; a dimmed transcript is exported whole
    // and gets no speaker in its name.
    if (speakerFilter_ && speakerFilter_->mode == ActiveSpeakerFilter::Mode::hide) only = filteredSpeakerName();
    return QString::fromStdString(transcript_export::proposedFileName(clip.fileName, only));
}

// The clip is taken by value because the coroutine's frame must own it; a reference could dangle
// once the caller has moved on.
QCoro::Task<> TranscriptScreenModel::exportTranscript(VideoItem clip) {
    auto shown = displayedTranscript();
    if (!shown) co_return;
    const QStringList filters{QStringLiteral("Plain text (*.txt)"), QStringLiteral("SRT subtitles (*.srt)"),
                              QStringLiteral("JSON (*.json)")};
    auto to = dialogs_.chooseExportLocation(transcript_texts::kExportPanelTitle, proposedExportName(clip), filters);
    if (!to) co_return;
    // The job owns its path and transcript, so the background thread touches no member of the
    // model. Exceptions become text here, to be shown back on the GUI side.
    auto writing = [to = std::move(*to), transcript = std::move(*shown)]() -> std::optional<std::string> {
        try {
            transcript_export::write(to, transcript);
            return std::nullopt;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    // The workspace may be closed while the file is being written. The dialogs are reached through
    // this object, so a failure is reported only if it still exists.
    QPointer<TranscriptScreenModel> self(this);
    const std::optional<std::string> failure = co_await background::run(std::move(writing));
    if (failure && self) dialogs_.showFailure(transcript_texts::kExportFailed, QString::fromStdString(*failure));
}

}  // namespace dorvik
