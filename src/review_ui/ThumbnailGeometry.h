#pragma once
// Where a clip thumbnail draws inside the space its row gives it: the image scaled to fit with its
// aspect ratio kept and centred, or, while there is no image, a 16:9 placeholder fitted the same way.
#include <QRectF>
#include <QSizeF>

namespace dorvik::thumbnail_geometry {

inline constexpr double kCornerRadius = 3;
inline constexpr double kPlaceholderSymbolSize = 14;
inline constexpr double kPlaceholderOpacity = 0.06;

// `content` scaled to fit inside `bounds` with its aspect ratio kept, centred; empty when either is empty.
QRectF fitted(QSizeF content, const QRectF& bounds);
// The image's rectangle; an image without a size draws as the placeholder.
QRectF imageRect(QSizeF imageSize, const QRectF& bounds);
// The 16:9 placeholder's rectangle.
QRectF placeholderRect(const QRectF& bounds);

}  // namespace dorvik::thumbnail_geometry
