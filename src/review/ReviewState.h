#pragma once
// The review state of the open project, shared by the workspace window, its screens and the filter
// bar: the workspace shown, the selected clip, the filters, the search text, the order and the
// thumbnail size. One signal per property; a setter notifies only when the value really changes.
// Nothing is persisted. Lives on the GUI thread.
#include "model/ClipList.h"
#include "model/DorvikMode.h"
#include "review/ClipFilter.h"
#include "review/ClipSort.h"
#include "review/RatingFilter.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ReviewState : public QObject {
    Q_OBJECT

public:
    using Sort = ClipSort;
    using RatingFilter = dorvik::RatingFilter;

    explicit ReviewState(QObject* parent = nullptr);

    DorvikMode dorvikMode() const { return dorvikMode_; }
    void setDorvikMode(DorvikMode mode);
    const std::optional<std::string>& selectedVideoId() const { return selectedVideoId_; }
    void setSelectedVideoId(std::optional<std::string> id);
    bool unreviewedOnly() const { return unreviewedOnly_; }
    void setUnreviewedOnly(bool on);
    bool favoritesOnly() const { return favoritesOnly_; }
    void setFavoritesOnly(bool on);
    bool selectedOnly() const { return selectedOnly_; }
    void setSelectedOnly(bool on);
    bool subclipsView() const { return subclipsView_; }
    void setSubclipsView(bool on);
    bool speechOnly() const { return speechOnly_; }
    void setSpeechOnly(bool on);
    bool includeRejects() const { return includeRejects_; }
    void setIncludeRejects(bool on);
    RatingFilter ratingFilter() const { return ratingFilter_; }
    void setRatingFilter(RatingFilter filter);
    const std::string& searchQuery() const { return searchQuery_; }
    void setSearchQuery(std::string text);
    Sort sort() const { return sort_; }
    void setSort(Sort sort);
    bool useLargeThumbnails() const { return useLargeThumbnails_; }
    void setUseLargeThumbnails(bool on);

    // No filter, no subclip view and no search (a search of only white space counts as none).
    bool isUnfiltered() const;
    // Turns every filter off and empties the search, one property at a time; the workspace, the
    // selection, the order and the thumbnail size stay.
    void clearFilters();

    // The filter as it stands, with the search normalised once: for a caller that tests many
    // subclips in one pass.
    ClipFilter clipFilter() const;
    std::vector<ClipList::Ptr> filteredVideos(const ClipList& clips) const;
    std::vector<ClipList::Ptr> sortedVideos(std::vector<ClipList::Ptr> clips) const;
    bool subclipPassesFilters(const Subclip& subclip, const VideoItem& parent) const;

signals:
    void dorvikModeChanged();
    void selectedVideoIdChanged();
    void unreviewedOnlyChanged();
    void favoritesOnlyChanged();
    void selectedOnlyChanged();
    void subclipsViewChanged();
    void speechOnlyChanged();
    void includeRejectsChanged();
    void ratingFilterChanged();
    void searchQueryChanged();
    void sortChanged();
    void useLargeThumbnailsChanged();

private:
    template <class T>
    void assign(T& field, T value, void (ReviewState::*changed)());

    DorvikMode dorvikMode_ = DorvikMode::review;
    std::optional<std::string> selectedVideoId_;
    bool unreviewedOnly_ = false;
    bool favoritesOnly_ = false;
    bool selectedOnly_ = false;
    bool subclipsView_ = false;
    bool speechOnly_ = false;
    bool includeRejects_ = false;
    RatingFilter ratingFilter_;
    std::string searchQuery_;
    Sort sort_ = Sort::filename;
    bool useLargeThumbnails_ = false;
};

}  // namespace dorvik
