#pragma once
// Line breaking of chips laid out left to right in rows (the tag chips, the inspector's flag pills): every
// item keeps its ideal size, a row ends when the next item would pass the right edge, rows are top aligned,
// and one spacing separates items in a row and rows alike. An item wider than the whole width sits alone
// on its row; items are never reordered or shrunk.
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace dorvik::flow_geometry {

// The size asked for when offered `width`; an open width (nullopt in spirit: pass the largest finite value)
// never wraps. No items: 0 × 0.
QSizeF measure(const std::vector<QSizeF>& items, double width, double spacing);
// Each item's frame inside `bounds`, in order.
std::vector<QRectF> place(const std::vector<QSizeF>& items, const QRectF& bounds, double spacing);

}  // namespace dorvik::flow_geometry
