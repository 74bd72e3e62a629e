/*
 * Passes a change of one index on to the item view and answers a wider one by repainting.
 */
#include "workspace/views/RowListView.h"

namespace dorvik {

void RowListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    if (topLeft == bottomRight)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        viewport()->update();
}

}  // namespace dorvik
