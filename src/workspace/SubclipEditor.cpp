/*
 * Turns the playhead's position and the window's draft marks into subclip edits. The marks are
 * read from the view on each call, checked by the functions in subclip_editor_rules and handed to
 * the project store as an edit. An added subclip also starts a thumbnail, while an applied range
 * moves the playhead instead. The editor keeps no marks of its own, so everything that shows the
 * draft sees the same values.
 */
#include "workspace/SubclipEditor.h"

#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "review/SubclipSort.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"
#include "workspace/Playhead.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/SubclipEditorRules.h"
#include "workspace/SubclipThumbnails.h"

namespace dorvik {

namespace {

// Passes no Existing argument, so the default, keep, applies and a thumbnail file already there
// stays as it is.
void startOnPool(const Subclip& subclip, const std::filesystem::path& source, const std::filesystem::path& cache,
                 double seconds) {
    background::detach(SubclipThumbnails::generateSubclipThumbnail(subclip, source, cache, seconds), "workspace");
}

}  // namespace

SubclipEditor::SubclipEditor(ProjectLoadedView& view, Playhead& playhead, ThumbnailStarter startThumbnail)
    : view_(view),
      playhead_(playhead),
      startThumbnail_(startThumbnail ? std::move(startThumbnail) : ThumbnailStarter(&startOnPool)) {}

void SubclipEditor::toggleSubclipDrawer() { view_.panels().subclipDrawerOpen.set(!view_.panels().subclipDrawerOpen()); }

void SubclipEditor::setDraftInHere() { view_.setDraftIn(playhead_.currentTime()); }

void SubclipEditor::setDraftOutHere(const VideoItem& clip) { view_.setDraftOut(playhead_.currentTime(), clip); }

double SubclipEditor::frameDuration() const { return subclip_editor_rules::frameDuration(playhead_.fps()); }

// A raw write through setMarks, without the 0.05 s gap that setDraftIn keeps, so a nudged in mark
// can reach or pass the out mark. newSubclipRange puts crossed marks in order, and canApply
// refuses them.
void SubclipEditor::nudgeDraftIn() {
    view_.draft().setMarks(
        subclip_editor_rules::nudged(view_.draft().in(), playhead_.currentTime(), frameDuration(), playhead_.duration()),
        view_.draft().out());
}

void SubclipEditor::nudgeDraftOut() {
    view_.draft().setMarks(view_.draft().in(), subclip_editor_rules::nudged(view_.draft().out(), playhead_.currentTime(),
                                                                      frameDuration(), playhead_.duration()));
}

void SubclipEditor::addSubclipFromDraft() {
    const ClipList::Ptr clip = view_.selectedVideo();
    if (!clip) return;
    const auto range = subclip_editor_rules::newSubclipRange(view_.draft().in(), view_.draft().out(),
                                                             clip->durationSeconds, playhead_.duration());
    // Returning here, or below when the store adds nothing, leaves the marks standing, so they can
    // be adjusted and tried again.
    if (!range) return;
    // Copied before the edit replaces the project the clip belongs to.
    const std::string clipId = clip->id;
    // A clip whose file is not its own gets no picture of that file.
    const ClipFiles source = ClipFileResolver(view_.store()).resolve(*clip);
    const std::optional<Subclip> added =
        view_.store().apply(subclip_edits::addSubclip(clipId, range->first, range->second));
    if (!added) return;
    // The project is asked for again because the edit has replaced it. The subclip is already
    // stored at this point, so an unusable source costs only the picture.
    if (const Project* project = view_.store().project(); project && source.usable()) {
        startThumbnail_(*added, source.media, transcript_sidecar::cacheFolder(project->filePath), range->first);
    }
    view_.draft().setMarks(std::nullopt, std::nullopt);
}

void SubclipEditor::applyDraftRange(const VideoItem& clip, const std::string& subclipId) {
    // Copies, because the edit runs before the marks are written back and the seek is made: both
    // use the applied range even if the draft changed meanwhile.
    const std::optional<double> in = view_.draft().in(), out = view_.draft().out();
    if (!subclip_editor_rules::canApply(in, out)) return;
    view_.store().apply(subclip_edits::setSubclipRange(clip.id, subclipId, *in, *out));
    view_.draft().setMarks(in, out);
    playhead_.seek(*in);
}

void SubclipEditor::seekToDraftIn() { seekToMarkOrNewest(true); }

void SubclipEditor::seekToDraftOut() { seekToMarkOrNewest(false); }

void SubclipEditor::seekToMarkOrNewest(bool in) {
    if (const std::optional<double> mark = in ? view_.draft().in() : view_.draft().out()) {
        playhead_.seek(*mark);
        return;
    }
    const ClipList::Ptr clip = view_.selectedVideo();
    if (!clip || clip->subclips.empty()) return;
    // Sorted as a copy, leaving the clip's own list in its order; the last element is then taken
    // as the newest.
    std::vector<Subclip> subclips = clip->subclips;
    sortSubclipsByCreationIndex(subclips);
    playhead_.seek(in ? subclips.back().inSeconds : subclips.back().outSeconds);
}

}  // namespace dorvik
