#pragma once
// A list of uniform rows shown at its whole height inside a scrolling page: the page scrolls, the list
// does not. Unlike a column of row widgets it builds nothing per row: the delegate paints the rows the page
// shows, so a list of thousands of rows opens and changes in constant time.
#include <QListView>

namespace dorvik {

class InlineListView : public QListView {
    Q_OBJECT
public:
    explicit InlineListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Takes the height of all rows again (the delegate's row height changed, e.g. with the text scale).
    void refit();

protected:
    // The page scrolls on the wheel, wherever the pointer is.
    void wheelEvent(QWheelEvent* event) override;
    // The page scrolls to the row the keyboard moves to.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

}  // namespace dorvik
