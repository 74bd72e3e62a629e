#pragma once
// A list view for lists of tens of thousands of rows whose heights follow each row's kind, the list mode and
// the width, never its data (a change of kind comes with a model reset). A change over many rows therefore
// only repaints what is shown: the list view's own answer lays out every row again, and the item view's
// measures every changed row, both of which cost more than the change.
#include <QListView>

namespace dorvik {

class RowListView : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

}  // namespace dorvik
