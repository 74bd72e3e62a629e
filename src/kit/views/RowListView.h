#pragma once
// A list view for long lists whose row heights follow the row's kind and the width, never its data, and whose
// model resets when a row's kind changes. A change over many rows therefore only repaints what is shown: the
// list view's own answer lays out every row again, and the item view's measures every changed row, both of
// which cost more than the change for tens of thousands of rows.
// As a workspace's sidebar: no selection or editing of its own, no focus (keys belong to the workspace's key
// handling, not to a cursor in the list), scrolled by the pixel with a slim vertical bar only, no frame.
#include <QListView>

namespace dorvik {

class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

}  // namespace dorvik
