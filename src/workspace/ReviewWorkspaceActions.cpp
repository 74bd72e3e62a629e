/*
 * Keeps no state of its own beyond the two hooks: the panel flag, the selected clip and the mode
 * are read from the window on each call, so an answer holds only until one of them changes.
 */
#include "workspace/ReviewWorkspaceActions.h"

#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "store/ProjectStore.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/WorkspaceTabs.h"

namespace dorvik {

void ReviewWorkspaceActions::toggleInfoPanel() {
    const bool wasOpen = view_.panels().inspectorPanelOpen();
    view_.panels().inspectorPanelOpen.set(!wasOpen);
    // The flag is already flipped, so a missing project, clip or hook below skips only the render,
    // not the closing.
    if (!wasOpen) return;
    const Project* project = view_.store().project();
    const ClipList::Ptr clip = view_.selectedVideo();
    if (!project || !clip || !scheduleRotatedRender) return;
    RotatedRender render;
    render.clipId = clip->id;
    render.manualRotationDegrees = clip->manualRotationDegrees;
    render.colorAdjustment = clip->colorAdjustment;
    render.cacheFolder = transcript_sidecar::cacheFolder(project->filePath);
    for (const Subclip& s : clip->subclips) render.subclipIds.push_back(s.id);
    scheduleRotatedRender(render);
}

void ReviewWorkspaceActions::jumpToColorMode(const VideoItem& clip) {
    // Selecting comes first, so the hook runs with the clip already current. Both happen even when
    // the mode then stays as it is.
    view_.reviewState().setSelectedVideoId(clip.id);
    if (focusColorWorkspace) focusColorWorkspace(clip);
    if (workspace_tabs::isOffered(DorvikMode::color)) view_.reviewState().setDorvikMode(DorvikMode::color);
}

ReviewWorkspaceActions::InfoButton ReviewWorkspaceActions::infoButton() const {
    const bool selected = view_.selectedVideo() != nullptr;
    // With the panel open and no clip, the symbol is info.circle while the label still reads "Back
    // to clip list".
    const bool open = view_.panels().inspectorPanelOpen() && selected;
    const char* label = view_.panels().inspectorPanelOpen() ? "Back to clip list" : "Show clip info";
    return {selected, open ? "chevron.right" : "info.circle", label,
            selected ? label : "Select a clip to view its info"};
}

bool ReviewWorkspaceActions::showsInfoPanel() const {
    return view_.panels().inspectorPanelOpen() && view_.selectedVideo() != nullptr;
}

}  // namespace dorvik
