#pragma once
// Cutting subclips in the review workspace: the in and out marks set from the playhead, nudged a frame at a
// time, turned into a new subclip or written over the range of the subclip being edited, the seeks to the
// marks, and the subclip drawer's open state. The marks and the active subclip live in the window
// (ProjectLoadedView); every operation is a silent no-op when its inputs are missing. GUI thread only.
#include "model/Project.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dorvik {

class Playhead;
class ProjectLoadedView;

class SubclipEditor {
public:
    // Starts the thumbnail of a new subclip (subclip, source, cache folder, in point); nobody waits for it.
    using ThumbnailStarter =
        std::function<void(const Subclip&, const std::filesystem::path&, const std::filesystem::path&, double)>;

    // `playhead` must outlive the editor. Without a starter, thumbnails are made on the background pool.
    SubclipEditor(ProjectLoadedView& view, Playhead& playhead, ThumbnailStarter startThumbnail = {});

    void toggleSubclipDrawer();
    // The in mark at the playhead, kept 0.05 s before the out mark.
    void setDraftInHere();
    // The out mark at the playhead, kept 0.05 s after the in mark and within the clip.
    void setDraftOutHere(const VideoItem& clip);
    // One frame of the loaded clip, in seconds.
    double frameDuration() const;
    // One frame later (from the playhead when the mark is unset), within the player's duration.
    void nudgeDraftIn();
    void nudgeDraftOut();
    // A new subclip of the selected clip from the marks (at least 0.1 s), then no marks.
    void addSubclipFromDraft();
    // Stores the marks as the range of `subclipId` when out > in + 0.05, and moves the player to the in point.
    void applyDraftRange(const VideoItem& clip, const std::string& subclipId);
    // To the mark, or without one to the newest subclip's in (out) point.
    void seekToDraftIn();
    void seekToDraftOut();

private:
    void seekToMarkOrNewest(bool in);

    ProjectLoadedView& view_;
    Playhead& playhead_;
    ThumbnailStarter startThumbnail_;
};

}  // namespace dorvik
