#include "app/WindowPlacement.h"

#include "platform/Settings.h"

#include <algorithm>

namespace dorvik::window_placement {

namespace {
// How much of the window must lie on one screen for it to count as there: enough to see it and to
// take hold of it.
constexpr int kVisibleWidth = 200;
constexpr int kVisibleHeight = 100;

bool onAScreen(const QRect& frame, const std::vector<QRect>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect seen = frame.intersected(screen);
        return seen.width() >= std::min(kVisibleWidth, frame.width()) &&
               seen.height() >= std::min(kVisibleHeight, frame.height());
    });
}
}  // namespace

std::optional<WindowPlacement> load(const Settings& settings) {
    const QVariant frame = settings.value(kFrameKey);
    if (!frame.canConvert<QRect>()) return std::nullopt;
    WindowPlacement placement{frame.toRect(), settings.value(kMaximizedKey, false).toBool()};
    if (!placement.frame.isValid()) return std::nullopt;
    return placement;
}

void save(Settings& settings, const WindowPlacement& placement) {
    settings.setValue(kFrameKey, placement.frame);
    settings.setValue(kMaximizedKey, placement.maximized);
}

WindowPlacement resolve(const std::optional<WindowPlacement>& saved, const std::vector<QRect>& screens,
                        const QRect& primary, const QSize& minimum) {
    if (saved && saved->frame.isValid()) {
        QRect frame = saved->frame;
        frame.setSize(frame.size().expandedTo(minimum));
        if (onAScreen(frame, screens)) return {frame, saved->maximized};
    }
    QRect frame(QPoint(), minimum);
    frame.moveCenter(primary.center());
    // A screen smaller than the minimum shows the window's top-left corner.
    frame.moveTopLeft(QPoint(std::max(frame.left(), primary.left()), std::max(frame.top(), primary.top())));
    return {frame, false};
}

}  // namespace dorvik::window_placement
