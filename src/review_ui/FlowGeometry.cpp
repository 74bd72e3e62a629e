/*
 * Both functions fill rows greedily by the same break rule, measure for the total size and place
 * for the frames. A change to the rule must go into both, or the frames stop matching the measured
 * size.
 */
#include "review_ui/FlowGeometry.h"

#include <algorithm>

namespace dorvik::flow_geometry {

QSizeF measure(const std::vector<QSizeF>& items, double width, double spacing) {
    if (items.empty()) return {0, 0};
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& item : items) {
        // With width 100, spacing 8 and three items 40 wide, x reaches 96, so the third wraps and
        // the row counts as 96 - 8 = 88.
        if (x > 0 && x + item.width() > width) {
            widest = std::max(widest, x - spacing);
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    return {std::max(widest, x - spacing), y + rowHeight};
}

std::vector<QRectF> place(const std::vector<QSizeF>& items, const QRectF& bounds, double spacing) {
    std::vector<QRectF> frames;
    frames.reserve(items.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& item : items) {
        if (x + item.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        frames.emplace_back(QPointF(x, y), item);
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    return frames;
}

}  // namespace dorvik::flow_geometry
