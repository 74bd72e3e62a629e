#pragma once
// The rating, flag and removal edits of the review workspace: each decides whether it edits the selected
// clip, the subclip being edited or every member of the list's multi-selection (one undo step for a
// multi-selection), and removals are confirmed first. Also the filter bar's bulk select commands. All
// edits go through the store.
#include "model/ClipList.h"
#include "workspace/AlertPresenter.h"
#include "workspace/ReviewFlag.h"

#include <functional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectLoadedView;
struct Project;
struct Subclip;
struct VideoItem;

class ReviewEdits {
public:
    ReviewEdits(ProjectLoadedView& view, AlertPresenter& alerts);

    void applyRating(int rating, const std::string& clipId);
    void applyRatingToMultiSelection(int rating);
    void toggleFlag(ReviewFlag flag, const std::string& clipId);
    void toggleFlagOnMultiSelection(ReviewFlag flag);
    // (clip id, subclip id) of every multi-selected subclip, clips in project order, subclips as stored.
    void forEachSelectedSubclip(const std::function<void(const std::string&, const std::string&)>& body) const;
    // Each clip holding at least one multi-selected subclip, once, in project order.
    void forEachParentOfSelectedSubclips(const std::function<void(const std::string&)>& body) const;

    // The Delete keys of the review workspace.
    void confirmDeleteOrReject();
    void confirmDeleteSubclip(const std::string& subclipId, const VideoItem& clip);
    void confirmRejectClip(const VideoItem& clip);
    void confirmRemoveMultiSelection();
    void removeMultiSelection(int subclipCount, const Project& project, const std::vector<ClipList::Ptr>& clipsToReject);

    // The filter bar's add-to-selects and remove-from-selects over the rows of the current list mode;
    // the outcome goes to the store's status message.
    void markVisibleSelects();
    void clearVisibleSelects();

    // The alert texts.
    static ConfirmationAlert deleteSubclipAlert(const Subclip& subclip);
    static ConfirmationAlert rejectClipAlert(const VideoItem& clip);
    // Empty counts on both sides give no alert.
    static ConfirmationAlert removeMultiSelectionAlert(int subclipCount, int clipCount);

private:
    ProjectLoadedView& view_;
    AlertPresenter& alerts_;
};

}  // namespace dorvik
