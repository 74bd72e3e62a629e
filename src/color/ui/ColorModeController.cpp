/*
 * Ties the colour screen's clicks to the view model's draft grade, the grades stored in the
 * project and an optional preview player. Setting or resetting the grade edits the draft and
 * commits it, and the draft signal makes the preview rebuild. A project change travels the other
 * way: the focused clip's stored grade is compared with the one last seen and, when it differs,
 * may replace the draft. Signals about the draft, the focus and the stored grade reach the preview
 * only between onAppear and onDisappear, which appeared_ marks.
 */
#include "color/ui/ColorModeController.h"

#include "color/ui/ColorPreviewPlayer.h"
#include "color/ui/ColorViewModel.h"
#include "model/ClipThumbnailFile.h"
#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "store/AppPreferences.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"

#include <algorithm>

namespace dorvik {

ColorModeController::ColorModeController(ProjectStore& store, ReviewState& review, PlayerEngine& engine,
                                         ColorViewModel& vm, ColorSelection selection, AppPreferences& preferences,
                                         ColorPreviewPlayer* preview, QObject* parent)
    : QObject(parent),
      store_(store),
      review_(review),
      engine_(engine),
      vm_(vm),
      selection_(selection),
      preferences_(preferences),
      preview_(preview),
      colorPreviewEnabled_(preferences.colorPreviewEnabled()) {
    // The player asks for the draft again once a clip has loaded, so edits made during the load
    // are shown.
    if (preview_) {
        preview_->setPreviewEnabled(colorPreviewEnabled_);
        preview_->setDraftSource([this] { return vm_.draftAdjustment(); });
    }
    connect(&store_, &ProjectStore::projectChanged, this, &ColorModeController::projectChanged);
    connect(&vm_, &ColorViewModel::focusedVideoIdChanged, this, &ColorModeController::focusedVideoIdChanged);
    // Outside a visit the player has no session to show a draft in, so a change then starts no
    // build.
    connect(&vm_, &ColorViewModel::draftAdjustmentChanged, this, [this] {
        if (appeared_) rebuildPreview();
    });
    connect(&selection_.owner, &ObservedState::changed, this, &ColorModeController::screenChanged);
    connect(&review_, &ReviewState::selectedVideoIdChanged, this, &ColorModeController::screenChanged);
}

ColorModeController::~ColorModeController() {
    // The callback captures this, and a load ending later would call it on a destroyed controller.
    // The player is not owned and is used here, so it must outlive the controller.
    if (preview_) preview_->setDraftSource({});
}

std::vector<ClipList::Ptr> ColorModeController::sidebarClips() const {
    std::vector<ClipList::Ptr> clips;
    const Project* project = store_.project();
    if (!project) return clips;
    clips.reserve(project->videos.size());
    // The iterator steps along the tree's leaves; reading by index would descend from the root for each clip.
    for (auto it = project->videos.begin(); it != project->videos.end(); ++it)
        if (!it->rejected) clips.push_back(it.shared());
    return clips;
}

const VideoItem* ColorModeController::focusedVideo() const {
    const Project* project = store_.project();
    if (!project) return nullptr;
    // A focused id decides alone: when the project does not hold that clip the result is null,
    // without falling back to the review selection. The pointer leads into the project's own list,
    // so keep the id, not the pointer, across edits.
    if (const auto& focused = vm_.focusedVideoId()) return project->videos.find(*focused);
    if (const auto& selected = review_.selectedVideoId()) {
        const VideoItem* clip = project->videos.find(*selected);
        if (clip && !clip->rejected) return clip;
    }
    return nullptr;
}

std::vector<std::string> ColorModeController::batchCandidateClipIds() const {
    const Project* project = store_.project();
    if (!project) return {};
    // Collecting into a set merges duplicates: clip A ticked together with two of its subclips
    // gives A once. The walk below covers rejected clips too, unlike the sidebar's list.
    std::set<std::string> ids = selection_.clipIds();
    const std::set<std::string>& subclips = selection_.subclipIds();
    if (!subclips.empty())
        for (const VideoItem& clip : project->videos)
            for (const Subclip& s : clip.subclips)
                if (subclips.contains(s.id)) ids.insert(clip.id);
    return {ids.begin(), ids.end()};
}

std::set<ColorModeController::SelectionItem> ColorModeController::selectionItems() const {
    std::set<SelectionItem> items;
    for (const std::string& id : selection_.clipIds()) items.insert({id, std::nullopt});
    const std::set<std::string>& subclips = selection_.subclipIds();
    if (!subclips.empty())
        for (const ClipList::Ptr& clip : sidebarClips())
            for (const Subclip& s : clip->subclips)
                if (subclips.contains(s.id)) items.insert({clip->id, s.id});
    return items;
}

std::optional<std::filesystem::path> ColorModeController::thumbnailPath(const VideoItem& clip,
                                                                        const FileLookup& lookup) const {
    const Project* project = store_.project();
    if (!project) return std::nullopt;
    return clip_thumbnail::resolved(clip, transcript_sidecar::cacheFolder(project->filePath), lookup);
}

void ColorModeController::onAppear() {
    vm_.setStore(&store_);
    // The view model's own focus wins, then the review selection, then the first listed clip; with
    // no clip listed, the target stays empty.
    std::optional<std::string> target = vm_.focusedVideoId();
    if (!target) target = review_.selectedVideoId();
    if (!target) {
        const auto clips = sidebarClips();
        if (!clips.empty()) target = clips.front()->id;
    }
    // Focus comes before the adoption because focusedStoredGrade reads the focused clip. appeared_
    // is still false, so signals raised by these calls start no preview work and the clip is
    // loaded once below, with the settled draft.
    vm_.focus(target, store_.project());
    // The focused clip keeps its draft across visits, but an undo, a redo or another screen's edit made
    // meanwhile is what the clip now holds.
    adoptStoredGrade();
    // Recorded before appeared_ turns true, so the first project change is compared with this
    // visit's grade, not with one left from an earlier visit.
    seenStoredGrade_ = focusedStoredGrade();
    appeared_ = true;
    const Project* project = store_.project();
    if (target && project)
        if (const VideoItem* clip = project->videos.find(*target)) {
            review_.setSelectedVideoId(target);
            if (preview_) preview_->loadIfNeeded(*clip, vm_.draftAdjustment());
        }
    emit screenChanged();
}

void ColorModeController::onDisappear() {
    // Cleared first, so that later draft, focus or project signals cannot start a build in a
    // session that is ending.
    appeared_ = false;
    if (preview_) preview_->endSession();
}

void ColorModeController::selectClip(const VideoItem& clip, TapModifier modifier) {
    switch (modifier) {
        case TapModifier::replace:
            // A plain click drops both multi-selections and moves the focus; toggle and range
            // change only the ticked clips and leave the focus alone.
            selection_.clipIds.set({});
            selection_.subclipIds.set({});
            review_.setSelectedVideoId(clip.id);
            vm_.focus(clip.id, store_.project());
            break;
        case TapModifier::toggle: {
            std::set<std::string> ids = selection_.clipIds();
            // erase returns the number of ids removed, so 0 means the clip was not ticked and is
            // added.
            if (!ids.erase(clip.id)) ids.insert(clip.id);
            selection_.clipIds.set(std::move(ids));
            break;
        }
        case TapModifier::range: selectClipRange(clip.id); break;
    }
    emit screenChanged();
}

void ColorModeController::selectSubclip(const VideoItem& parent, const Subclip& subclip, TapModifier modifier) {
    if (modifier == TapModifier::toggle) {
        std::set<std::string> ids = selection_.subclipIds();
        if (!ids.erase(subclip.id)) ids.insert(subclip.id);
        selection_.subclipIds.set(std::move(ids));
        return;
    }
    selection_.clipIds.set({});
    selection_.subclipIds.set({});
    review_.setSelectedVideoId(parent.id);
    vm_.focus(parent.id, store_.project());
    // A range click gets this far too, but sets no playback limits; it only clears the ticks and
    // focuses the parent.
    if (modifier == TapModifier::replace) engine_.setPlaybackConstraint(subclip.inSeconds, subclip.outSeconds);
    emit screenChanged();
}

void ColorModeController::selectClipRange(const std::string& clickedId) {
    std::vector<std::string> order;
    for (const ClipList::Ptr& clip : sidebarClips()) order.push_back(clip->id);
    std::string anchor = clickedId;
    if (!selection_.clipIds().empty())
        anchor = *selection_.clipIds().begin();
    else if (review_.selectedVideoId())
        anchor = *review_.selectedVideoId();
    const auto a = std::find(order.begin(), order.end(), anchor);
    const auto b = std::find(order.begin(), order.end(), clickedId);
    // A rejected anchor is not in the sidebar order, and the ticks then stay as they were. The
    // check also keeps end() from being dereferenced in the loop.
    if (a == order.end() || b == order.end()) return;
    std::set<std::string> ids = selection_.clipIds();
    // Works in both directions, includes both ends and adds to the ticks already there. With the
    // order c1 to c5, nothing ticked, c4 selected in review and a click on c2, it ticks c2, c3 and
    // c4.
    for (auto it = std::min(a, b); it <= std::max(a, b); ++it) ids.insert(*it);
    selection_.clipIds.set(std::move(ids));
}

bool ColorModeController::gradeEnabled() const { return vm_.draftAdjustment().enabled; }

void ColorModeController::setGradeEnabled(bool enabled) {
    vm_.editDraft([enabled](ColorAdjustment& g) { g.enabled = enabled; });
    vm_.commit();
}

bool ColorModeController::resetEnabled() const { return !vm_.draftAdjustment().isNeutral(); }

void ColorModeController::resetGrade() {
    // The commit comes last because it stores the draft as it then stands.
    vm_.setDraftAdjustment(ColorAdjustment{});
    vm_.setSelectedPresetId(std::string(kNeutralPresetId));
    vm_.commit();
}

std::optional<color_texts::LogSuggestion> ColorModeController::logSuggestion() const {
    const VideoItem* clip = focusedVideo();
    return clip ? color_texts::logSuggestion(*clip) : std::nullopt;
}

void ColorModeController::applyLogSuggestion(ColorInputTransform transform) {
    // Starts from a default grade and not from the draft, so accepting the suggestion drops
    // whatever else the draft held.
    ColorAdjustment grade;
    grade.enabled = true;
    grade.inputTransform = transform;
    vm_.setDraftAdjustment(grade);
    vm_.commit();
}

void ColorModeController::dismissLogSuggestion() {
    ProjectStore* store = vm_.store();
    if (!store || !vm_.focusedVideoId()) return;
    store->apply(clip_edits::dismissLogSuggestion(*vm_.focusedVideoId()));
}

std::string ColorModeController::detectedFormatText() const {
    const VideoItem* clip = focusedVideo();
    if (!clip) return color_texts::detectedFormatText(std::nullopt, std::nullopt);
    return color_texts::detectedFormatText(clip->detectedLogFormat, clip->detectedLogConfidence);
}

void ColorModeController::redetect() { vm_.redetect(); }

void ColorModeController::batchApply() { vm_.batchApply(batchCandidateClipIds()); }

void ColorModeController::setColorPreviewEnabled(bool enabled) {
    if (enabled == colorPreviewEnabled_) return;
    colorPreviewEnabled_ = enabled;
    preferences_.setColorPreviewEnabled(enabled);
    // The player's flag has to change before rebuildPreview, because rebuild reads it to decide
    // whether the draft is drawn. With the preview off, a manual rotation is still applied.
    if (preview_) preview_->setPreviewEnabled(enabled);
    rebuildPreview();
    emit screenChanged();
}

void ColorModeController::togglePlayback() {
    if (preview_) preview_->togglePlayback();
}

std::optional<ColorAdjustment> ColorModeController::focusedStoredGrade() const {
    const VideoItem* clip = focusedVideo();
    return clip ? clip->colorAdjustment : std::nullopt;
}

// A clip without a stored grade counts as holding a default one, so undoing its first grade
// returns the draft to the defaults.
void ColorModeController::adoptStoredGrade() {
    // The screen's own commits set lastCommittedAdjustment first; anything else replaces the draft.
    const ColorAdjustment grade = focusedStoredGrade().value_or(ColorAdjustment{});
    if (grade == vm_.lastCommittedAdjustment()) return;
    vm_.setDraftAdjustment(grade);
    // Keeps later comparisons right. After commits A and B, an undo adopts A; if B were still
    // noted as last committed, the redo to B would return early above and leave A in the draft.
    vm_.setLastCommittedAdjustment(grade);
}

void ColorModeController::projectChanged() {
    if (appeared_) {
        const std::optional<ColorAdjustment> stored = focusedStoredGrade();
        // The outer optional is empty until a grade was recorded, the inner one when the clip has
        // none stored. Edits that leave the grade alone compare equal here and so do not disturb
        // an uncommitted draft.
        if (!seenStoredGrade_ || *seenStoredGrade_ != stored) {
            seenStoredGrade_ = stored;
            adoptStoredGrade();
            rebuildPreview();
        }
    }
    emit screenChanged();
}

void ColorModeController::focusedVideoIdChanged() {
    if (!appeared_) return;
    // Read again for the new clip, or the next project change would be compared with the previous
    // clip's grade.
    seenStoredGrade_ = focusedStoredGrade();
    const Project* project = store_.project();
    if (const auto& id = vm_.focusedVideoId(); id && project)
        if (const VideoItem* clip = project->videos.find(*id); clip && preview_)
            preview_->loadIfNeeded(*clip, vm_.draftAdjustment());
    emit screenChanged();
}

void ColorModeController::rebuildPreview() {
    const VideoItem* clip = focusedVideo();
    if (clip && preview_) preview_->rebuild(*clip, vm_.draftAdjustment());
}

}  // namespace dorvik
