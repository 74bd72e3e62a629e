/*
 * Wraps widgets onto rows by handing their size hints to flow_geometry and copying the resulting
 * frames back. Measuring and placing both start from visibleItems and spacing_, so heightForWidth
 * and setGeometry work on the same input. The layout owns its items until takeAt hands one to the
 * caller.
 */
#include "review_ui/views/FlowLayout.h"

#include "review_ui/FlowGeometry.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace dorvik {
namespace {

std::vector<QSizeF> idealSizes(const std::vector<QLayoutItem*>& items) {
    std::vector<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items) sizes.emplace_back(item->sizeHint());
    return sizes;
}

}  // namespace

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The loop ends because takeAt returns null once the list is empty. Deleting a widget's item does
// not delete the widget, which belongs to its parent.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
// QList::value yields null for an index out of range, which is how Qt's walks over a layout find
// the end.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// A hidden widget's item normally counts as empty, so it is left out here and leaves no gap in its
// row.
std::vector<QLayoutItem*> FlowLayout::visibleItems() const {
    std::vector<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) out.push_back(item);
    return out;
}

QSize FlowLayout::sizeHint() const {
    // An open width never wraps: the hint is one row.
    const QSizeF size = flow_geometry::measure(idealSizes(visibleItems()), std::numeric_limits<double>::max(), spacing_);
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    // Narrower than a chip is allowed: that chip then sits alone on its row, unshrunk.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    return int(std::ceil(flow_geometry::measure(idealSizes(visibleItems()), inner, spacing_).height())) + m.top() +
           m.bottom();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QLayoutItem*> items = visibleItems();
    const std::vector<QRectF> frames =
        flow_geometry::place(idealSizes(items), QRectF(rect.marginsRemoved(contentsMargins())), spacing_);
    // Frames pair with items by position, so both must come from the same filtered list, never
    // from items_ directly.
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->setGeometry(frames[i].toRect());
}

}  // namespace dorvik
