/*
 * Shows model rows as a display-only list: the constructor fixes behaviour and look once, and the
 * change handler separates single-cell updates from wider ones.
 */
#include "kit/views/RowListView.h"

#include "kit/views/Style.h"

namespace dorvik {

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // Lets the parent's ground show through behind the rows.
    viewport()->setAutoFillBackground(false);
    // A slim scroll bar: every point of the narrow column is wanted by the rows.
    view_style::setLook(this, view_style::Look::slimScrollList);
}

void RowListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // Equal corners mean exactly one index; naming the grandparent class bypasses QListView's own
    // override.
    if (topLeft == bottomRight)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        viewport()->update();
}

}  // namespace dorvik
