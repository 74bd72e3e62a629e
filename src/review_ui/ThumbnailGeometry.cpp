/*
 * Computes centred, aspect-preserving rectangles; imageRect and placeholderRect both end in
 * fitted, which handles empty bounds for them.
 */
#include "review_ui/ThumbnailGeometry.h"

#include <algorithm>

namespace dorvik::thumbnail_geometry {

QRectF fitted(QSizeF content, const QRectF& bounds) {
    if (content.width() <= 0 || content.height() <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return {};
    // The smaller ratio makes both sides fit: 1920 × 1080 in 160 × 160 scales by 1/12 to 160 × 90,
    // leaving 35 above and below.
    const double scale = std::min(bounds.width() / content.width(), bounds.height() / content.height());
    const QSizeF size = content * scale;
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                  size.height());
}

QRectF placeholderRect(const QRectF& bounds) { return fitted(QSizeF(16, 9), bounds); }

QRectF imageRect(QSizeF imageSize, const QRectF& bounds) {
    if (imageSize.width() <= 0 || imageSize.height() <= 0) return placeholderRect(bounds);
    return fitted(imageSize, bounds);
}

}  // namespace dorvik::thumbnail_geometry
