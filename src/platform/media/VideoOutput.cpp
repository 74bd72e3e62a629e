/*
 * Keeps the views on screen in the order they appeared and derives from them the size to draw for.
 * Each change ends in one publishing step, which signals only when the resulting size differs.
 */
#include "platform/media/VideoOutput.h"

#include <algorithm>

namespace dorvik {

namespace {

auto findView(std::vector<std::pair<const QObject*, QSize>>& views, const QObject* view) {
    return std::find_if(views.begin(), views.end(), [view](const auto& entry) { return entry.first == view; });
}

}  // namespace

void VideoOutput::showView(const QObject* view, QSize size) {
    if (const auto known = findView(shownViews_, view); known != shownViews_.end())
        known->second = size;
    else
        shownViews_.emplace_back(view, size);
    publishViewSize();
}

void VideoOutput::hideView(const QObject* view) {
    const auto known = findView(shownViews_, view);
    if (known == shownViews_.end()) return;
    // Erasing keeps the order of the rest: with A shown, then B, hiding B brings A's size back.
    shownViews_.erase(known);
    publishViewSize();
}

void VideoOutput::setViewSize(QSize size) {
    givenSize_ = size;
    publishViewSize();
}

void VideoOutput::publishViewSize() {
    const QSize size = shownViews_.empty() ? givenSize_ : shownViews_.back().second;
    if (size == viewSize_) return;
    viewSize_ = size;
    emit viewSizeChanged(size);
}

}  // namespace dorvik
