/*
 * Keeps the review settings as plain members and sends each write through one helper that
 * compares, stores and then signals. The filter queries store no result: they build a ClipFilter
 * from the members as they stand at the call, so a caller has to ask again after a change signal.
 * Ordering is a separate step that works on whatever list it is handed.
 */
#include "review/ReviewState.h"

#include "platform/base/Text.h"

#include <utility>

namespace dorvik {

ReviewState::ReviewState(QObject* parent) : QObject(parent) {}

template <class T>
void ReviewState::assign(T& field, T value, void (ReviewState::*changed)()) {
    // An equal value ends here, so a receiver that writes the same value back cannot set off an
    // endless round of signals.
    if (field == value) return;
    // Stored before the signal, so that a slot calling the getter reads the new value.
    field = std::move(value);
    emit(this->*changed)();
}

void ReviewState::setDorvikMode(DorvikMode mode) { assign(dorvikMode_, mode, &ReviewState::dorvikModeChanged); }
void ReviewState::setSelectedVideoId(std::optional<std::string> id) {
    assign(selectedVideoId_, std::move(id), &ReviewState::selectedVideoIdChanged);
}
void ReviewState::setUnreviewedOnly(bool on) { assign(unreviewedOnly_, on, &ReviewState::unreviewedOnlyChanged); }
void ReviewState::setFavoritesOnly(bool on) { assign(favoritesOnly_, on, &ReviewState::favoritesOnlyChanged); }
void ReviewState::setSelectedOnly(bool on) { assign(selectedOnly_, on, &ReviewState::selectedOnlyChanged); }
void ReviewState::setSubclipsView(bool on) { assign(subclipsView_, on, &ReviewState::subclipsViewChanged); }
void ReviewState::setSpeechOnly(bool on) { assign(speechOnly_, on, &ReviewState::speechOnlyChanged); }
void ReviewState::setIncludeRejects(bool on) { assign(includeRejects_, on, &ReviewState::includeRejectsChanged); }
void ReviewState::setRatingFilter(RatingFilter filter) {
    assign(ratingFilter_, filter, &ReviewState::ratingFilterChanged);
}
void ReviewState::setSearchQuery(std::string text) {
    assign(searchQuery_, std::move(text), &ReviewState::searchQueryChanged);
}
void ReviewState::setSort(Sort sort) { assign(sort_, sort, &ReviewState::sortChanged); }
void ReviewState::setUseLargeThumbnails(bool on) {
    assign(useLargeThumbnails_, on, &ReviewState::useLargeThumbnailsChanged);
}

bool ReviewState::isUnfiltered() const {
    return !unreviewedOnly_ && !favoritesOnly_ && !selectedOnly_ && !subclipsView_ && !speechOnly_ &&
           !includeRejects_ && ratingFilter_ == RatingFilter::off() && text::trimmed(searchQuery_).empty();
}

void ReviewState::clearFilters() {
    // Each setter signals by itself, so a slot can run half-way through: with unreviewedOnly and
    // speechOnly both on, the first signal arrives while speechOnly still reads true.
    setUnreviewedOnly(false);
    setFavoritesOnly(false);
    setSelectedOnly(false);
    setSubclipsView(false);
    setSpeechOnly(false);
    setIncludeRejects(false);
    setRatingFilter(RatingFilter::off());
    setSearchQuery({});
}

ClipFilter ReviewState::clipFilter() const {
    // The values go in by position and the first five are all bool, so two swapped ones would
    // still compile. subclipsView_ is not passed on, although isUnfiltered() counts it.
    return ClipFilter(ReviewFilterSettings{unreviewedOnly_, favoritesOnly_, selectedOnly_, speechOnly_,
                                           includeRejects_, ratingFilter_, searchQuery_});
}

std::vector<ClipList::Ptr> ReviewState::filteredVideos(const ClipList& clips) const {
    return clipFilter().filteredVideos(clips);
}

std::vector<ClipList::Ptr> ReviewState::sortedVideos(std::vector<ClipList::Ptr> clips) const {
    return dorvik::sortedVideos(std::move(clips), sort_);
}

bool ReviewState::subclipPassesFilters(const Subclip& subclip, const VideoItem& parent) const {
    return clipFilter().passes(subclip, parent);
}

}  // namespace dorvik
