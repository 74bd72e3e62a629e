/*
 * Turns the state of the transcript screen into what the speakers panel shows, and clicks into
 * edits, filter steps or subclips. It keeps no copy of transcript, selection or filter: each query
 * reads them from the screen, and the screen's signals are passed on as changed(). Speaker edits
 * all run through editTranscript, which stores the result on the screen before writing the
 * sidecar. Turn subclips take the other path, through ProjectStore::apply, and get their
 * thumbnails afterwards.
 */
#include "transcript_ui/SpeakersPanelModel.h"

#include "model/ProjectCache.h"
#include "platform/base/Text.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"
#include "transcript_ui/SpeakerEdits.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/TranscriptDialogs.h"

#include <algorithm>
#include <exception>

namespace dorvik {

SpeakersPanelModel::SpeakersPanelModel(TranscriptScreenModel& screen, ProjectStore& store, TranscriptDialogs& dialogs,
                                       QObject* parent)
    : QObject(parent), screen_(screen), store_(store), dialogs_(dialogs) {
    // The filter is checked before changed() goes out, so that whoever redraws on it does not read
    // a filter whose speaker is gone.
    connect(&screen_, &TranscriptScreenModel::transcriptChanged, this, [this] {
        dropFilterOfMissingSpeaker();
        emit changed();
    });
    connect(&screen_, &TranscriptScreenModel::selectionChanged, this, &SpeakersPanelModel::changed);
    connect(&screen_, &TranscriptScreenModel::speakerFilterChanged, this, &SpeakersPanelModel::changed);
}

// ---- what the panel shows -----------------------------------------------------------------------------------

bool SpeakersPanelModel::showsPanel() const { return screen_.transcript().has_value(); }

// Returns a copy; no transcript and a transcript without a speaker list both give an empty one, so
// callers need not tell them apart.
std::vector<TranscriptSpeaker> SpeakersPanelModel::speakers() const {
    const auto& transcript = screen_.transcript();
    if (!transcript || !transcript->speakers) return {};
    return *transcript->speakers;
}

// Depends on the speaker list alone: the command shows even when no cue has a speaker yet.
bool SpeakersPanelModel::showsClearAll() const { return !speakers().empty(); }

bool SpeakersPanelModel::hasSelection() const { return screen_.selectedTimeRange().has_value(); }

bool SpeakersPanelModel::showsAssignMenu() const { return showsPanel() && hasSelection(); }

// At most one speaker is filtered at a time, so with a filter on one id the chips of all other ids
// are plain.
SpeakersPanelModel::ChipState SpeakersPanelModel::chipState(const std::string& speakerId) const {
    const auto& filter = screen_.speakerFilter();
    if (!filter || filter->id != speakerId) return ChipState::plain;
    return filter->mode == Filter::Mode::dim ? ChipState::highlighted : ChipState::shownOnly;
}

SpeakersPanelModel::ChipLook SpeakersPanelModel::chipLook(ChipState state) {
    switch (state) {
        case ChipState::highlighted: return {0.3, 1.5};
        case ChipState::shownOnly: return {0.5, 1.5};
        // Plain leaves the switch for the return below, which also serves as the result for a
        // value outside the enumerators.
        case ChipState::plain: break;
    }
    return {0.18, 0};
}

QString SpeakersPanelModel::chipHelp(bool textSelected, ChipState state, const QString& name) {
    // Selected text goes before the filter state, matching speakerChipTapped, where a click then
    // assigns instead of stepping the filter.
    if (textSelected) return speaker_texts::assignChipHelp(name);
    switch (state) {
        case ChipState::highlighted: return speaker_texts::highlightedChipHelp(name);
        case ChipState::shownOnly: return speaker_texts::shownOnlyChipHelp(name);
        case ChipState::plain: break;
    }
    return speaker_texts::plainChipHelp(name);
}

bool SpeakersPanelModel::offersShowAll(const std::string& speakerId) const {
    return chipState(speakerId) != ChipState::plain;
}

// Empty without a filter, and also when the filter's id is not in the speaker list, as there would
// be no name or colour to show. The first speaker with the id is used.
std::optional<SpeakersPanelModel::FilterBar> SpeakersPanelModel::filterBar() const {
    const auto& filter = screen_.speakerFilter();
    if (!filter) return std::nullopt;
    for (const TranscriptSpeaker& speaker : speakers()) {
        if (speaker.id != filter->id) continue;
        const QString name = QString::fromStdString(speaker.displayName);
        const bool hiding = filter->mode == Filter::Mode::hide;
        return FilterBar{speaker.id, speaker.colorName,
                         hiding ? QStringLiteral("line.3.horizontal.decrease.circle.fill") : QStringLiteral("eye.slash.fill"),
                         hiding ? speaker_texts::barShowingOnly(name) : speaker_texts::barHighlighting(name),
                         speaker_texts::subclipAllTurnsHelp(name)};
    }
    return std::nullopt;
}

std::optional<SpeakersPanelModel::Filter> SpeakersPanelModel::nextSpeakerFilter(const std::optional<Filter>& current,
                                                                                const std::string& speakerId) {
    // For speaker A, clicks give dim, hide, then no filter. With A on hide, a click on B gives B
    // on dim: the step reached for A does not carry over.
    if (!current || current->id != speakerId) return Filter{speakerId, Filter::Mode::dim};
    if (current->mode == Filter::Mode::dim) return Filter{speakerId, Filter::Mode::hide};
    return std::nullopt;
}

// ---- speaker edits ------------------------------------------------------------------------------------------

// Every edit: change a copy of the transcript, show it, then write it as the focused clip's sidecar. The file
// is named after the focused clip, whatever clip id the loaded sidecar carried, so an edit never lands in
// another clip's transcript.
void SpeakersPanelModel::editTranscript(const std::function<void(Transcript&)>& change) {
    const auto& current = screen_.transcript();
    if (!current) return;
    const auto clip = screen_.focusedClip();
    // The edit is made on a copy, so the screen's own transcript stays as it was until
    // storeEditedTranscript hands over the finished result.
    Transcript edited = *current;
    change(edited);
    if (clip) edited.videoId = clip->id;
    screen_.storeEditedTranscript(edited);
    const Project* project = store_.project();
    // Without an open project or a focused clip there is nowhere to write: the edit is on the
    // screen only, and no failure is reported.
    if (!project || !clip) return;
    try {
        TranscriptSidecarStore::save(edited, *project);
    } catch (const std::exception& e) {
        // The stored edit is not taken back here, so the screen is then ahead of the file until a
        // later edit, which writes the whole transcript, succeeds.
        dialogs_.showFailure(speaker_texts::kSaveFailed, QString::fromUtf8(e.what()));
    }
}

std::optional<TranscriptSpeaker> SpeakersPanelModel::addSpeaker() {
    if (!screen_.transcript()) return std::nullopt;
    std::optional<TranscriptSpeaker> added;
    // editTranscript calls the change before it returns, so capturing the local by reference is
    // sound and `added` is filled by the next line. It is returned even if the write failed.
    editTranscript([&](Transcript& t) { added = speaker_edits::addSpeaker(t); });
    return added;
}

void SpeakersPanelModel::clearAllSpeakerAssignments() { editTranscript(speaker_edits::clearAssignments); }

void SpeakersPanelModel::assignSpeakerToSelection(const std::optional<std::string>& speakerId) {
    const auto range = screen_.selectedTimeRange();
    if (!range) return;
    // By the cues of the selected words where the text view told them: cues that overlap in time by a little
    // would both share the words' time span.
    const std::vector<std::string>& cueIds = screen_.selectedCueIds();
    // The ids are a reference into the screen, read while the copy is changed and before the
    // screen is given the result. Without ids the time range decides: with cues 0–2, 2–4 and 4–6
    // and a selection of 2–4, only the middle cue changes, since the others merely touch it.
    editTranscript([&](Transcript& t) {
        if (cueIds.empty())
            speaker_edits::assignToRange(t, speakerId, *range);
        else
            speaker_edits::assignToCues(t, speakerId, cueIds);
    });
}

void SpeakersPanelModel::addSpeakerAndAssignToSelection() {
    // Two separate edits, each stored and written. The selection is read after the first one; if
    // there is none, the new speaker still stays in the list.
    if (const auto added = addSpeaker()) assignSpeakerToSelection(added->id);
}

void SpeakersPanelModel::speakerChipTapped(const std::string& speakerId, bool textSelected) {
    // Follows the flag of the drawn panel, not the present selection: if the selection has gone
    // since, the click does nothing rather than stepping the filter.
    if (textSelected) {
        assignSpeakerToSelection(speakerId);
        return;
    }
    screen_.setSpeakerFilter(nextSpeakerFilter(screen_.speakerFilter(), speakerId));
}

void SpeakersPanelModel::renameSpeaker(const std::string& speakerId, const QString& entered) {
    const std::string name = text::trimmed(entered.toStdString());
    // Leaves before editTranscript, so a blank name causes no store and no write.
    if (name.empty()) return;
    editTranscript([&](Transcript& t) { speaker_edits::rename(t, speakerId, name); });
}

void SpeakersPanelModel::recolorSpeaker(const std::string& speakerId, const std::string& token) {
    // An id that no speaker has changes no colour, yet the transcript is still stored and written.
    editTranscript([&](Transcript& t) { speaker_edits::recolor(t, speakerId, token); });
}

void SpeakersPanelModel::deleteSpeaker(const std::string& speakerId) {
    editTranscript([&](Transcript& t) { speaker_edits::remove(t, speakerId); });
}

// ---- the filter ---------------------------------------------------------------------------------------------

void SpeakersPanelModel::setSpeakerFilter(const std::string& speakerId, Filter::Mode mode) {
    screen_.setSpeakerFilter(Filter{speakerId, mode});
}

void SpeakersPanelModel::clearSpeakerFilter() { screen_.setSpeakerFilter(std::nullopt); }

// A filter on a speaker the shown transcript does not have would fade or hide every cue with no bar and no
// chip left to take it back: it goes when its speaker is deleted or a transcript without it is shown.
void SpeakersPanelModel::dropFilterOfMissingSpeaker() {
    const auto& filter = screen_.speakerFilter();
    // With no transcript there is nothing to check against, so the filter is kept until one is
    // shown.
    if (!filter || !screen_.transcript()) return;
    // Tests whether the speaker exists, not its name: a speaker with an empty display name still
    // has a value here and keeps its filter.
    if (!speakerName(filter->id)) clearSpeakerFilter();
}

std::optional<std::string> SpeakersPanelModel::speakerName(const std::string& speakerId) const {
    for (const TranscriptSpeaker& speaker : speakers())
        if (speaker.id == speakerId) return speaker.displayName;
    return std::nullopt;
}

// ---- turn subclips ------------------------------------------------------------------------------------------

std::vector<Subclip> SpeakersPanelModel::makeTurnSubclips(const std::string& speakerId) {
    const auto& transcript = screen_.transcript();
    const auto clip = screen_.focusedClip();
    if (!transcript || !clip) return {};
    const turn_subclips::Padding padding = padding_ ? padding_() : turn_subclips::Padding{};
    // The plan is made from the transcript as shown, including edits whose write failed. A speaker
    // missing from the list is passed with an empty name.
    auto turns = turn_subclips::plan(*transcript, speakerId, speakerName(speakerId).value_or(std::string()),
                                     clip->durationSeconds, padding);
    // All turns go into one apply call, which makes them a single undo step; `made` holds the
    // subclips it reports back.
    const std::vector<Subclip> made = store_.apply(turn_subclips::addTurnSubclips(clip->id, std::move(turns)));
    const Project* project = store_.project();
    // A clip whose file is not its own gets no picture of that file.
    if (makeThumbnail_ && project && ClipFileResolver(store_).resolve(*clip).usable()) {
        const std::filesystem::path cache = project_cache::folder(project->filePath);
        // Runs after the subclips are in the project, and the result does not depend on it: `made`
        // is returned whether or not pictures are requested.
        for (const Subclip& subclip : made) makeThumbnail_(*clip, subclip, cache);
    }
    return made;
}

}  // namespace dorvik
