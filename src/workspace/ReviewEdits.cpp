/*
 * Turns rating, flag, delete and reject commands into edits on the project store, and builds the
 * confirmation texts shown before anything is removed. A command first asks the view what it acts
 * on: a multi-selection takes precedence over the active subclip, which takes precedence over the
 * clip. Work on a multi-selection is gathered into one batch and applied once, after the walk over
 * the project has ended. The delete and reject paths copy what they need before the alert opens,
 * because the project can change while it is up. Marking and clearing selects works on the rows of
 * the list mode in force, and leaves a status message with the number changed.
 */
#include "workspace/ReviewEdits.h"

#include "model/Project.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"
#include "workspace/ProjectLoadedView.h"

#include <set>

namespace dorvik {

namespace {

// Zero takes the plural as well: only 1 gives the empty suffix.
QString plural(int n) { return n == 1 ? QString() : QStringLiteral("s"); }

// Callers insert the result as the last argument of their text, so a percent marker inside a clip
// or subclip name is not replaced by a later one.
QString quoted(const std::string& name) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(name)); }

// Each of these edits inverts the flag, so adding the same one twice for a clip would cancel out.
// Callers that need a definite result have to check the current value first.
ProjectEdit<> clipFlagEdit(ReviewFlag flag, const std::string& clipId) {
    switch (flag) {
    case ReviewFlag::favorite:
        return clip_edits::toggleFavorite(clipId);
    case ReviewFlag::select:
        return clip_edits::toggleSelectedForExport(clipId);
    case ReviewFlag::reviewed:
        return clip_edits::toggleReviewed(clipId);
    case ReviewFlag::reject:
        return clip_edits::toggleRejected(clipId);
    case ReviewFlag::speech:
        return clip_edits::toggleSpeechMark(clipId);
    }
    // Reached only by a value outside the enumerators; the caller then gets a default-constructed
    // edit.
    return {};
}

// Flags that belong to the clip even when a subclip is being edited or selected.
bool actsOnClip(ReviewFlag flag) { return flag != ReviewFlag::favorite && flag != ReviewFlag::select; }

}  // namespace

ReviewEdits::ReviewEdits(ProjectLoadedView& view, AlertPresenter& alerts) : view_(view), alerts_(alerts) {}

// The clip id counts only without a multi-selection. With an active subclip it names the parent,
// and the rating goes to the subclip while the clip keeps its own.
void ReviewEdits::applyRating(int rating, const std::string& clipId) {
    if (view_.hasMultiSelection()) {
        applyRatingToMultiSelection(rating);
    } else if (const auto& subclipId = view_.selection().activeSubclipId()) {
        view_.store().apply(subclip_edits::setSubclipRating(clipId, *subclipId, rating));
    } else {
        view_.store().apply(clip_edits::setRating(clipId, rating));
    }
}

// Subclips and clips are rated independently: with clip A and one of its subclips both selected,
// the batch holds two edits, one for each. Without a project nothing happens.
void ReviewEdits::applyRatingToMultiSelection(int rating) {
    const Project* project = view_.store().project();
    if (!project) return;
    ProjectEditBatch batch;
    forEachSelectedSubclip([&](const std::string& clipId, const std::string& subclipId) {
        batch.add(subclip_edits::setSubclipRating(clipId, subclipId, rating));
    });
    for (const std::string& clipId : view_.selection().multiSelectedClipIds()) {
        // A selected id that the project no longer holds is passed over.
        if (project->videos.find(clipId)) batch.add(clip_edits::setRating(clipId, rating));
    }
    view_.store().apply(batch);
}

void ReviewEdits::toggleFlag(ReviewFlag flag, const std::string& clipId) {
    if (view_.hasMultiSelection()) {
        toggleFlagOnMultiSelection(flag);
        return;
    }
    const auto& subclipId = view_.selection().activeSubclipId();
    // Only favorite and select exist on a subclip here. Reviewed, reject and speech fall through
    // to the last branch and change the parent clip, even while a subclip is active.
    if (subclipId && flag == ReviewFlag::favorite) {
        view_.store().apply(subclip_edits::toggleSubclipFavorite(clipId, *subclipId));
    } else if (subclipId && flag == ReviewFlag::select) {
        view_.store().apply(subclip_edits::toggleSubclipSelected(clipId, *subclipId));
    } else {
        view_.store().apply(clipFlagEdit(flag, clipId));
    }
}

// Each member is inverted on its own. A clip reached both as a selected clip and as the parent of a
// selected subclip is toggled once: toggling it in both passes would leave it as it was.
void ReviewEdits::toggleFlagOnMultiSelection(ReviewFlag flag) {
    const Project* project = view_.store().project();
    if (!project) return;
    ProjectEditBatch batch;
    // Filled only for flags that belong to the clip. For favorite and select it stays empty, since
    // a clip and its subclip carry separate flags: with clip A and its subclip selected, both are
    // inverted.
    std::set<std::string> toggledClips;
    if (actsOnClip(flag)) {
        forEachParentOfSelectedSubclips([&](const std::string& clipId) {
            batch.add(clipFlagEdit(flag, clipId));
            toggledClips.insert(clipId);
        });
    } else {
        forEachSelectedSubclip([&](const std::string& clipId, const std::string& subclipId) {
            batch.add(flag == ReviewFlag::favorite ? subclip_edits::toggleSubclipFavorite(clipId, subclipId)
                                                   : subclip_edits::toggleSubclipSelected(clipId, subclipId));
        });
    }
    for (const std::string& clipId : view_.selection().multiSelectedClipIds()) {
        if (!project->videos.find(clipId) || toggledClips.contains(clipId)) continue;
        batch.add(clipFlagEdit(flag, clipId));
    }
    view_.store().apply(batch);
}

// Visits the selected subclips in project order, not in the order they were picked, and finds each
// one's parent on the way, as the selection holds subclip ids alone. Ids without a subclip in the
// project are never passed on. The body should only collect edits: applying one would change the
// store's project in the middle of the walk.
void ReviewEdits::forEachSelectedSubclip(
    const std::function<void(const std::string&, const std::string&)>& body) const {
    const Project* project = view_.store().project();
    const auto& selected = view_.selection().multiSelectedSubclipIds();
    if (!project || selected.empty()) return;
    for (const VideoItem& clip : project->videos) {
        for (const Subclip& subclip : clip.subclips) {
            if (selected.contains(subclip.id)) body(clip.id, subclip.id);
        }
    }
}

void ReviewEdits::forEachParentOfSelectedSubclips(const std::function<void(const std::string&)>& body) const {
    const Project* project = view_.store().project();
    const auto& selected = view_.selection().multiSelectedSubclipIds();
    if (!project || selected.empty()) return;
    for (const VideoItem& clip : project->videos) {
        for (const Subclip& subclip : clip.subclips) {
            if (selected.contains(subclip.id)) {
                body(clip.id);
                // One call per clip however many of its subclips are selected. Without the break,
                // a clip with two selected subclips would have its flag inverted twice and end up
                // unchanged.
                break;
            }
        }
    }
}

// Chooses by the same precedence as rating: multi-selection, active subclip, clip. An active
// subclip that is not among the selected clip's subclips leads on to the question about rejecting
// the clip.
void ReviewEdits::confirmDeleteOrReject() {
    if (view_.hasMultiSelection()) {
        confirmRemoveMultiSelection();
        return;
    }
    const ClipList::Ptr clip = view_.selectedVideo();
    if (const auto& subclipId = view_.selection().activeSubclipId()) {
        if (!clip) return;
        for (const Subclip& subclip : clip->subclips) {
            if (subclip.id == *subclipId) {
                confirmDeleteSubclip(subclip.id, *clip);
                return;
            }
        }
    }
    if (clip) confirmRejectClip(*clip);
}

void ReviewEdits::confirmDeleteSubclip(const std::string& subclipId, const VideoItem& clip) {
    const VideoItem owner = clip;  // the alert's event loop may see the project replaced
    // Copied like the clip, since the caller passes a reference to the id inside a subclip of its
    // own.
    const std::string id = subclipId;
    for (const Subclip& subclip : owner.subclips) {
        // An id that the clip does not hold ends the loop without an alert.
        if (subclip.id != id) continue;
        if (alerts_.confirm(deleteSubclipAlert(subclip))) view_.deleteSubclip(owner, id);
        return;
    }
}

void ReviewEdits::confirmRejectClip(const VideoItem& clip) {
    // The edit below is a toggle, so going on with a rejected clip would bring it back.
    if (clip.rejected) return;
    // Taken before the alert, so that the edit does not depend on the reference still being valid
    // once the alert closes.
    const std::string clipId = clip.id;
    if (alerts_.confirm(rejectClipAlert(clip))) view_.store().apply(clip_edits::toggleRejected(clipId));
}

void ReviewEdits::confirmRemoveMultiSelection() {
    const Project* current = view_.store().project();
    if (!current || !view_.hasMultiSelection()) return;
    const Project project = *current;  // the value the texts are built from, and the removal applies to
    const int subclipCount = int(view_.selection().multiSelectedSubclipIds().size());
    std::vector<ClipList::Ptr> clipsToReject;
    for (const std::string& clipId : view_.selection().multiSelectedClipIds()) {
        const auto index = project.videos.indexOf(clipId);
        // Clips already rejected are left out, because the removal toggles the flag and would
        // un-reject them. With three clips selected, one of them rejected, the alert speaks of 2
        // clips.
        if (index && !project.videos[*index].rejected) clipsToReject.push_back(project.videos.shared(*index));
    }
    const int clipCount = int(clipsToReject.size());
    // Nothing is left to change, for example when every selected clip is already rejected: the
    // selection is dropped without a question.
    if (subclipCount == 0 && clipCount == 0) {
        view_.clearMultiSelection();
        return;
    }
    // Cancelling keeps the multi-selection as it was.
    if (!alerts_.confirm(removeMultiSelectionAlert(subclipCount, clipCount))) return;
    removeMultiSelection(subclipCount, project, clipsToReject);
    // This check and the removal above both read the selected subclip ids, so the multi-selection
    // may be cleared only after them. If the subclip being edited was among those deleted, editing
    // it has to end too.
    if (const auto& active = view_.selection().activeSubclipId(); active && view_.selection().multiSelectedSubclipIds().contains(*active)) {
        view_.exitSubclip();
    }
    view_.clearMultiSelection();
}

// Expects clips that are not rejected yet, as the caller has filtered them. Parents of the
// selected subclips are looked up in the caller's copy of the project, not in the store's current
// one, and deletions and rejections go to the store as a single batch.
void ReviewEdits::removeMultiSelection(int subclipCount, const Project& project,
                                       const std::vector<ClipList::Ptr>& clipsToReject) {
    ProjectEditBatch batch;
    if (subclipCount >= 1) {
        std::vector<subclip_edits::SubclipRef> refs;
        const auto& selected = view_.selection().multiSelectedSubclipIds();
        for (const VideoItem& clip : project.videos) {
            for (const Subclip& subclip : clip.subclips) {
                if (selected.contains(subclip.id)) refs.emplace_back(clip.id, subclip.id);
            }
        }
        batch.add(subclip_edits::deleteSubclips(refs));
    }
    for (const ClipList::Ptr& clip : clipsToReject) batch.add(clip_edits::toggleRejected(clip->id));
    view_.store().apply(batch);
}

namespace {

// The rows of the current list mode as the store's select edits address them, and the noun its messages use.
struct VisibleSelects {
    std::vector<std::string> clipIds;
    std::vector<subclip_edits::SubclipRef> subclips;
    QString noun;
};

// Returns copies of the ids, not the rows themselves, so the result stays usable when an edit
// changes the list. The subclips view decides the noun even if the Selected filter is on as well;
// "item" is for the filter alone, where clips and subclips can be mixed.
VisibleSelects visibleSelects(const ProjectLoadedView& view) {
    VisibleSelects rows;
    if (view.reviewState().subclipsView() || view.reviewState().selectedOnly()) {
        rows.noun = view.reviewState().subclipsView() ? QStringLiteral("subclip") : QStringLiteral("item");
        for (const MixedSidebarRow& row : view.currentRows()) {
            if (row.isSubclip()) {
                rows.subclips.emplace_back(row.video->id, row.subclip->id);
            } else {
                rows.clipIds.push_back(row.video->id);
            }
        }
    } else {
        rows.noun = QStringLiteral("clip");
        for (const ClipList::Ptr& clip : view.visibleVideos()) rows.clipIds.push_back(clip->id);
    }
    return rows;
}

// Marks (or clears) the select flag of every row of the current list mode and reports the count.
void changeVisibleSelects(ProjectLoadedView& view, bool mark) {
    ProjectStore& store = view.store();
    if (!store.project()) return;
    // Collected before the first edit. Under the Selected filter, clearing the clips can change
    // the rows, and the second edit must still reach the subclips listed at the start.
    VisibleSelects rows = visibleSelects(view);
    int n = 0;
    if (!rows.clipIds.empty()) {
        n += store.apply(mark ? clip_edits::markVideosSelected(std::move(rows.clipIds))
                              : clip_edits::clearVideoSelects(std::move(rows.clipIds)));
    }
    // The results of both edits are added up: 2 clips and 3 subclips cleared give "Cleared 5 items
    // from selects". The moves empty only the id lists, so the noun is still there for the
    // message.
    if (!rows.subclips.empty()) {
        n += store.apply(mark ? subclip_edits::markSubclipsSelected(std::move(rows.subclips))
                              : subclip_edits::clearSubclipSelects(std::move(rows.subclips)));
    }
    if (mark) {
        store.setStatusMessage(n > 0 ? QStringLiteral("Marked %1 %2%3 for export").arg(n).arg(rows.noun, plural(n))
                                     : QStringLiteral("All visible %1s were already selected").arg(rows.noun));
    } else {
        store.setStatusMessage(n > 0 ? QStringLiteral("Cleared %1 %2%3 from selects").arg(n).arg(rows.noun, plural(n))
                                     : QStringLiteral("No visible %1s were selected").arg(rows.noun));
    }
}

}  // namespace

void ReviewEdits::markVisibleSelects() { changeVisibleSelects(view_, true); }

void ReviewEdits::clearVisibleSelects() { changeVisibleSelects(view_, false); }

ConfirmationAlert ReviewEdits::deleteSubclipAlert(const Subclip& subclip) {
    // A subclip without a label is named by its creation index, such as "Subclip 3".
    const std::string name = subclip.label ? *subclip.label : "Subclip " + std::to_string(subclip.creationIndex);
    return {QStringLiteral("Delete subclip?"),
            QStringLiteral("Removes %1 from the project. The source clip is unaffected. Ctrl+Z to undo.").arg(quoted(name)),
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}};
}

ConfirmationAlert ReviewEdits::rejectClipAlert(const VideoItem& clip) {
    return {QStringLiteral("Reject this clip?"),
            QStringLiteral("%1 will be marked rejected and will disappear from the All filter (and from Transcript / "
                           "Reframe). Toggle the 'Show rejects' pill to bring it back, or press X to un-reject. "
                           "Ctrl+Z to undo.")
                .arg(quoted(clip.fileName)),
            {QStringLiteral("Reject"), QStringLiteral("Cancel")}};
}

// The mixed case is tested first, since either of the later conditions would also match it and
// mention only half of the removal.
ConfirmationAlert ReviewEdits::removeMultiSelectionAlert(int subclipCount, int clipCount) {
    const QStringList buttons{QStringLiteral("Apply"), QStringLiteral("Cancel")};
    if (subclipCount > 0 && clipCount > 0) {
        // Each call fills the lowest marker left, so the order of the arguments matters: 2
        // subclips and 1 clip insert 2, "s", 1 and an empty suffix, giving "Delete 2 subclips and
        // reject 1 clip?".
        return {QStringLiteral("Delete %1 subclip%2 and reject %3 clip%4?")
                    .arg(subclipCount)
                    .arg(plural(subclipCount))
                    .arg(clipCount)
                    .arg(plural(clipCount)),
                QStringLiteral("Subclips are removed from the project (source clips are unaffected). Clips are marked "
                               "rejected — they'll disappear from the All filter; toggle 'Show rejects' to bring them "
                               "back. Ctrl+Z to undo."),
                buttons};
    }
    if (subclipCount > 0) {
        return {QStringLiteral("Delete %1 subclip%2?").arg(subclipCount).arg(plural(subclipCount)),
                QStringLiteral("Removes the selected subclip%1 from the project. Source clips are unaffected. Ctrl+Z to "
                               "undo.")
                    .arg(plural(subclipCount)),
                buttons};
    }
    if (clipCount > 0) {
        return {QStringLiteral("Reject %1 clip%2?").arg(clipCount).arg(plural(clipCount)),
                QStringLiteral("Rejected clips disappear from the All filter and from Transcript / Reframe. Toggle the "
                               "'Show rejects' pill to bring them back, or press X on a clip to un-reject. Ctrl+Z to "
                               "undo."),
                buttons};
    }
    // Both counts are zero; confirmRemoveMultiSelection returns before asking for a text in that
    // case.
    return {};
}

}  // namespace dorvik
