#include "workspace/ReviewEdits.h"

#include "model/Project.h"
#include "workspace/ProjectLoadedView.h"

namespace dorvik {

ReviewEdits::ReviewEdits(ProjectLoadedView& view, AlertPresenter& alerts) : view_(view), alerts_(alerts) {}

void ReviewEdits::applyRating(int, const std::string&) {}
void ReviewEdits::applyRatingToMultiSelection(int) {}
void ReviewEdits::toggleFlag(ReviewFlag, const std::string&) {}
void ReviewEdits::toggleFlagOnMultiSelection(ReviewFlag) {}
void ReviewEdits::forEachSelectedSubclip(const std::function<void(const std::string&, const std::string&)>&) const {}
void ReviewEdits::forEachParentOfSelectedSubclips(const std::function<void(const std::string&)>&) const {}
void ReviewEdits::confirmDeleteOrReject() {}
void ReviewEdits::confirmDeleteSubclip(const std::string&, const VideoItem&) {}
void ReviewEdits::confirmRejectClip(const VideoItem&) {}
void ReviewEdits::confirmRemoveMultiSelection() {}
void ReviewEdits::removeMultiSelection(int, const Project&, const std::vector<ClipList::Ptr>&) {}
void ReviewEdits::markVisibleSelects() {}
void ReviewEdits::clearVisibleSelects() {}
ConfirmationAlert ReviewEdits::deleteSubclipAlert(const Subclip&) { return {}; }
ConfirmationAlert ReviewEdits::rejectClipAlert(const VideoItem&) { return {}; }
ConfirmationAlert ReviewEdits::removeMultiSelectionAlert(int, int) { return {}; }

}  // namespace dorvik
