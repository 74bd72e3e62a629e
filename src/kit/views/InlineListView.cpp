#include "kit/views/InlineListView.h"

#include "kit/views/Style.h"

#include <QScrollArea>
#include <QWheelEvent>

namespace dorvik {

InlineListView::InlineListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    view_style::setLook(this, view_style::Look::slimScrollList);
    viewport()->setAutoFillBackground(false);
}

void InlineListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, change, this, &InlineListView::refit);
    connect(model, &QAbstractItemModel::modelReset, this, &InlineListView::refit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &InlineListView::refit);
    refit();
}

void InlineListView::refit() {
    const int rows = model() ? model()->rowCount() : 0;
    // Uniform rows: the first one's height stands for all.
    setFixedHeight(rows > 0 ? rows * sizeHintForRow(0) : 0);
    scheduleDelayedItemsLayout();
}

void InlineListView::wheelEvent(QWheelEvent* event) { event->ignore(); }

void InlineListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!current.isValid()) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* page = qobject_cast<QScrollArea*>(up);
        if (!page || !page->widget()) continue;
        const QRect row = visualRect(current);
        const QPoint centre = viewport()->mapTo(page->widget(), row.center());
        page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
        return;
    }
}

}  // namespace dorvik
