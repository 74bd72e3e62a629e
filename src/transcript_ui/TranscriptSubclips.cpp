/*
 * Carries out the subclip part of the transcript screen: trimming with drafts, selecting several
 * rows, deleting, and making subclips from selected words. The drafts, active id and
 * multi-selection live in the screen model, whose fields are written here directly, so each path
 * has to end in a subclipChanged signal. Stored ranges change only through edits applied to the
 * store; until then a trim exists only as drafts. The one piece of selection state kept here is
 * selectedIn_, which records the clip each selected subclip was picked in.
 */
#include "transcript_ui/TranscriptSubclips.h"

#include "model/TranscriptSidecar.h"
#include "review/PlayerEngine.h"
#include "review/SubclipSort.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptScreenModel.h"

#include <algorithm>

namespace dorvik {
namespace {

namespace texts = subclip_list_texts;

// The pointer leads into the clip passed in and is good only as long as that clip is; null when
// the id is not there.
const Subclip* findSubclip(const VideoItem& clip, const std::string& id) {
    for (const Subclip& subclip : clip.subclips)
        if (subclip.id == id) return &subclip;
    return nullptr;
}

bool confirmDelete(TranscriptDialogs& dialogs, const QString& message, const QString& informative) {
    return dialogs.confirm(message, informative, {texts::kDeleteButton, texts::kCancelButton});
}

}  // namespace

TranscriptSubclips::TranscriptSubclips(TranscriptScreenModel& screen, ProjectStore& store, PlayerEngine& engine,
                                       TranscriptDialogs& dialogs)
    : screen_(screen), store_(store), engine_(engine), dialogs_(dialogs) {}

// A clock that has been set takes the place of the player's time for the playhead trims.
double TranscriptSubclips::now() const { return clock_ ? clock_() : engine_.currentTime().seconds(); }

// Sorts a copy, so the order stored in the project is untouched. Range selection uses this same
// order, which keeps "from here to there" in step with the rows.
std::vector<Subclip> TranscriptSubclips::rows(const VideoItem& clip) {
    std::vector<Subclip> sorted = clip.subclips;
    sortSubclipsByCreationIndex(sorted);
    return sorted;
}

std::optional<Subclip> TranscriptSubclips::activeSubclip(const VideoItem& clip) const {
    // None also when the active id belongs to another clip or the subclip has been deleted, so
    // editorBar then gives no bar.
    if (!screen_.activeSubclipId_) return std::nullopt;
    if (const Subclip* subclip = findSubclip(clip, *screen_.activeSubclipId_)) return *subclip;
    return std::nullopt;
}

std::optional<TranscriptSubclips::EditorBar> TranscriptSubclips::editorBar(const VideoItem& clip) const {
    const auto subclip = activeSubclip(clip);
    if (!subclip) return std::nullopt;
    EditorBar bar;
    // The bar and nudgeTrim work out the range through the same function, so a nudge starts from
    // the numbers on show.
    std::tie(bar.in, bar.out) = trim_draft::effective(*subclip, screen_.trimDraftIn_, screen_.trimDraftOut_);
    bar.changed = trim_draft::isChanged(*subclip, screen_.trimDraftIn_, screen_.trimDraftOut_);
    bar.rangeText = texts::draftRange(bar.in, bar.out);
    return bar;
}

bool TranscriptSubclips::isMultiSelected(const std::string& subclipId) const {
    return screen_.multiSelectedSubclipIds_.contains(subclipId);
}

// ---- editing ------------------------------------------------------------------------------------------------

void TranscriptSubclips::setDrafts(std::optional<double> in, std::optional<double> out) {
    // Both edges are written before the single signal, so a listener does not see a new in point
    // beside an old out point.
    screen_.trimDraftIn_ = in;
    screen_.trimDraftOut_ = out;
    emit screen_.subclipChanged();
}

void TranscriptSubclips::activateSubclip(const Subclip& subclip) {
    screen_.activeSubclipId_ = subclip.id;
    // Read before the signal goes out: the seek at the end then does not depend on the caller's
    // record surviving the listeners.
    const double in = subclip.inSeconds;
    setDrafts(in, subclip.outSeconds);
    engine_.clearPlaybackConstraint();
    screen_.seek(in);
}

void TranscriptSubclips::exitSubclip() {
    // The id goes first, so that the signal sent by setDrafts already finds no subclip being
    // edited.
    screen_.activeSubclipId_.reset();
    setDrafts(std::nullopt, std::nullopt);
    engine_.clearPlaybackConstraint();
}

void TranscriptSubclips::setTrimDraftIn(double seconds) {
    // The in point is limited against the current out draft, and setTrimDraftOut does the reverse
    // with the clip's length as a further bound. The other edge is passed through unchanged.
    setDrafts(trim_draft::clampedIn(seconds, screen_.trimDraftOut_), screen_.trimDraftOut_);
}

void TranscriptSubclips::setTrimDraftOut(const VideoItem& clip, double seconds) {
    setDrafts(screen_.trimDraftIn_, trim_draft::clampedOut(seconds, screen_.trimDraftIn_, clip.durationSeconds));
}

void TranscriptSubclips::setTrimInAtPlayhead() { setTrimDraftIn(now()); }

void TranscriptSubclips::setTrimOutAtPlayhead(const VideoItem& clip) { setTrimDraftOut(clip, now()); }

void TranscriptSubclips::nudgeTrim(const Subclip& subclip, const VideoItem& clip, trim_draft::Edge edge, double step) {
    // A nudge on a row that is not being edited activates it first. Without that, the drafts of
    // another subclip would be mixed with this one's range.
    if (screen_.activeSubclipId_ != subclip.id) activateSubclip(subclip);
    const auto [in, out] = trim_draft::effective(subclip, screen_.trimDraftIn_, screen_.trimDraftOut_);
    // No result means the step is not taken, and the drafts stay without a signal.
    if (const auto moved = trim_draft::nudged(in, out, clip.durationSeconds, edge, step))
        setDrafts(moved->first, moved->second);
}

void TranscriptSubclips::applyTrimDraft(const std::string& clipId, const std::string& subclipId) {
    // Local copies, because the edit sends project changes to listeners. The same two values are
    // then stored, put back as drafts and used for the seek.
    const std::optional<double> in = screen_.trimDraftIn_, out = screen_.trimDraftOut_;
    if (!trim_draft::canApply(in, out)) return;
    store_.apply(subclip_edits::setSubclipRange(clipId, subclipId, *in, *out));
    setDrafts(in, out);
    screen_.seek(*in);
}

void TranscriptSubclips::applyActiveTrimDraft() {
    const auto clip = screen_.focusedClip();
    if (!clip || !screen_.activeSubclipId_) return;
    const std::string subclipId = *screen_.activeSubclipId_;
    applyTrimDraft(clip->id, subclipId);
}

// ---- selection ----------------------------------------------------------------------------------------------

void TranscriptSubclips::remember(const std::string& subclipId, const std::string& clipId) {
    // Both records are written together: the set says what is selected, the map in which clip. A
    // repeated id just overwrites its clip.
    selectedIn_[subclipId] = clipId;
    screen_.multiSelectedSubclipIds_.insert(subclipId);
}

void TranscriptSubclips::handleSubclipTap(const Subclip& subclip, const VideoItem& clip, TapModifier modifier) {
    switch (modifier) {
        // Activates nothing: a range or toggle tap changes the selection and leaves the subclip
        // being edited alone.
        case TapModifier::range: extendSubclipSelection(subclip.id, clip); return;
        case TapModifier::toggle:
            if (screen_.multiSelectedSubclipIds_.contains(subclip.id)) {
                screen_.multiSelectedSubclipIds_.erase(subclip.id);
                selectedIn_.erase(subclip.id);
            } else {
                remember(subclip.id, clip.id);
            }
            // The anchor moves to the tapped row even when the tap removed it from the selection.
            screen_.subclipMultiSelectAnchor_ = subclip.id;
            emit screen_.subclipChanged();
            return;
        case TapModifier::none:
            // A plain tap ends the multi-selection and starts editing the row. The signal comes
            // from setDrafts inside activateSubclip, so none is sent here.
            screen_.multiSelectedSubclipIds_.clear();
            selectedIn_.clear();
            screen_.subclipMultiSelectAnchor_ = subclip.id;
            activateSubclip(subclip);
            return;
    }
}

void TranscriptSubclips::extendSubclipSelection(const std::string& subclipId, const VideoItem& clip) {
    std::vector<std::string> ids;
    for (const Subclip& subclip : rows(clip)) ids.push_back(subclip.id);
    // The start of the range is the last tapped row, else the subclip being edited, else the
    // tapped row itself, which then selects just that one.
    const std::string anchor = screen_.subclipMultiSelectAnchor_.value_or(screen_.activeSubclipId_.value_or(subclipId));
    const auto a = std::find(ids.begin(), ids.end(), anchor);
    const auto k = std::find(ids.begin(), ids.end(), subclipId);
    if (a != ids.end() && k != ids.end()) {
        // Works in both directions and includes both ends. With rows s1 to s5 and the anchor at
        // s2, tapping s4 adds s2, s3 and s4; what was selected before stays.
        for (auto it = std::min(a, k); it <= std::max(a, k); ++it) remember(*it, clip.id);
    } else {
        // The anchor may be a row of another clip or a deleted one; then only the tapped row is
        // added.
        remember(subclipId, clip.id);
    }
    // The next range starts from here: after s2 to s4, tapping s5 adds s4 and s5.
    screen_.subclipMultiSelectAnchor_ = subclipId;
    emit screen_.subclipChanged();
}

void TranscriptSubclips::clearSubclipSelection() {
    selectedIn_.clear();
    // Goes through the screen's setter because that also drops the anchor and sends the signal.
    screen_.setMultiSelectedSubclipIds({});
}

// ---- deleting -----------------------------------------------------------------------------------------------

void TranscriptSubclips::leaveIfActive(const std::vector<std::string>& deletedIds) {
    if (!screen_.activeSubclipId_) return;
    // Editing goes on if the active subclip was not among the deleted ones.
    if (std::find(deletedIds.begin(), deletedIds.end(), *screen_.activeSubclipId_) == deletedIds.end()) return;
    exitSubclip();
}

// The clip focused once the question has been answered; a subclip it no longer holds is left alone, so that
// nothing is reported as deleted and no empty undo step is taken.
void TranscriptSubclips::deleteFromFocusedClip(const std::string& subclipId) {
    const auto clip = screen_.focusedClip();
    if (!clip || !findSubclip(*clip, subclipId)) return;
    store_.apply(subclip_edits::deleteSubclip(clip->id, subclipId));
    leaveIfActive({subclipId});
}

void TranscriptSubclips::confirmDeleteSubclip(const Subclip& subclip) {
    const Subclip asked = subclip;  // the question's event loop may see the project replaced
    if (!confirmDelete(dialogs_, texts::kDeleteOneTitle, texts::deleteOneInformative(asked, false))) return;
    deleteFromFocusedClip(asked.id);
}

void TranscriptSubclips::confirmDeleteActiveSubclip(const Subclip& subclip, const VideoItem& clip) {
    const Subclip asked = subclip;
    // Both the subclip and the clip's id are copied, since the references may not outlast the
    // question.
    const std::string clipId = clip.id;
    if (!confirmDelete(dialogs_, texts::kDeleteOneTitle, texts::deleteOneInformative(asked, true))) return;
    const Project* project = store_.project();
    // Looked up by the id from before the question, not through the focused clip, so the answer
    // applies to the clip that was asked about even if the focus has moved.
    const VideoItem* owner = project ? project->videos.find(clipId) : nullptr;
    if (!owner || !findSubclip(*owner, asked.id)) return;
    store_.apply(subclip_edits::deleteSubclip(clipId, asked.id));
    leaveIfActive({asked.id});
}

void TranscriptSubclips::confirmDeleteSelectedSubclips() {
    const auto clip = screen_.focusedClip();
    if (!clip) return;
    // Only the selected subclips that belong to the focused clip: ids selected in another clip stay out.
    std::vector<subclip_edits::SubclipRef> refs;
    std::vector<std::string> ids;
    for (const std::string& id : screen_.multiSelectedSubclipIds_) {
        const auto owner = selectedIn_.find(id);
        // An id with no recorded clip is let through here, since the selection can also be set
        // from outside; the lookup below then decides whether the focused clip holds it.
        if (owner != selectedIn_.end() && owner->second != clip->id) continue;
        if (!findSubclip(*clip, id)) continue;
        refs.emplace_back(clip->id, id);
        ids.push_back(id);
    }
    if (refs.empty()) return;
    // Counts only what will be deleted: with five ids selected, two of them in another clip, the
    // question speaks of three.
    const int count = int(refs.size());
    if (!confirmDelete(dialogs_, texts::deleteSelectedTitle(count), texts::deleteSelectedInformative(count))) return;
    // One edit for the whole list rather than one per subclip. The references were collected
    // before the question was asked.
    store_.apply(subclip_edits::deleteSubclips(refs));
    leaveIfActive(ids);
    // Clears the whole selection, including ids picked in other clips that were not deleted.
    clearSubclipSelection();
}

// ---- making from text ---------------------------------------------------------------------------------------

bool TranscriptSubclips::canMakeSubclip() const { return screen_.selectedTimeRange_.has_value(); }

void TranscriptSubclips::makeSubclipFromSelection(const VideoItem& clip) {
    // Copied, because the selection is cleared at the end and may change while the edit's
    // listeners run.
    const std::optional<TimeRange> selection = screen_.selectedTimeRange_;
    if (!selection) return;
    const auto range =
        TextToSubclipPadding::paddedRange(*selection, padding().lead(), padding().tail(), clip.durationSeconds);
    // When padding yields no range nothing is made, and the words stay selected.
    if (!range) return;
    // Copied before the edit replaces the project the clip may belong to.
    const std::string clipId = clip.id;
    // A clip whose file is not its own gets no picture of that file.
    const ClipFiles files = ClipFileResolver(store_).resolve(clip);
    const std::filesystem::path source = files.media;
    // The result is the new subclip. The picture is started only with that, a callback and usable
    // files; the project is fetched again because the edit may have replaced it.
    const std::optional<Subclip> added = store_.apply(subclip_edits::addSubclip(clipId, range->first, range->second));
    if (added && startThumbnail_ && files.usable())
        if (const Project* project = store_.project())
            startThumbnail_(*added, source, transcript_sidecar::cacheFolder(project->filePath), range->first);
    // Runs whether or not a picture was started, so the same words do not make a second subclip by
    // accident.
    screen_.updateSelectedTimeRange(std::nullopt);
}

void TranscriptSubclips::makeSubclipForFocusedClip() {
    // The focused clip is a local copy that lives through the whole call, so the edit cannot pull
    // it away.
    if (const auto clip = screen_.focusedClip()) makeSubclipFromSelection(*clip);
}

}  // namespace dorvik
