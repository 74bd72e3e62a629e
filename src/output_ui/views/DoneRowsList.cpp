/*
 * Sizes a done list so that its rows fit in full, and handles its focus and its Space key. Changes
 * of the rows, the text scale or the width lead to refitRows, which either leaves the height to
 * InlineListView's one-height fit or adds up the rows' own heights. Space is passed on as the
 * delegate's revealRequested, the signal a click on the button uses too.
 */
#include "output_ui/views/DoneRowsList.h"

#include "kit/views/Style.h"
#include "output_ui/DoneRowsModel.h"
#include "output_ui/views/DoneRowDelegate.h"

#include <QKeyEvent>

#include <algorithm>

namespace dorvik {

DoneRowsList::DoneRowsList(Heights heights, TextScaler* scaler, QWidget* parent)
    : InlineListView(parent), heights_(heights), rows_(new DoneRowsModel(this)),
      delegate_(new DoneRowDelegate(scaler, this)) {
    setUniformItemSizes(heights == Heights::uniform);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(delegate_);
    setModel(rows_);
    // After InlineListView's own fit, which takes the first row's height for all.
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows_, change, this, &DoneRowsList::refitRows);
    connect(rows_, &QAbstractItemModel::modelReset, this, &DoneRowsList::refitRows);
    connect(rows_, &QAbstractItemModel::dataChanged, this, &DoneRowsList::refitRows);
    if (scaler) {
        // Slots run in the order they were connected: the base's fit comes first, and refitRows
        // then corrects it for rows of differing height.
        connect(scaler, &TextScaler::scaleChanged, this, &InlineListView::refit);
        connect(scaler, &TextScaler::scaleChanged, this, &DoneRowsList::refitRows);
    }
    // A list whose rows have a Reveal button takes the keyboard focus.
    const auto takeFocus = [this] {
        const auto& all = rows_->rows();
        setFocusPolicy(std::any_of(all.begin(), all.end(), [](const DoneRow& r) { return r.reveal.has_value(); })
                           ? Qt::StrongFocus
                           : Qt::NoFocus);
    };
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows_, change, this, takeFocus);
    connect(rows_, &QAbstractItemModel::modelReset, this, takeFocus);
}

void DoneRowsList::refitRows() {
    if (heights_ == Heights::uniform) {
        // A note under a name takes lines of its own: while a row has one, each row is measured.
        const auto& all = rows_->rows();
        const bool noted = std::any_of(all.begin(), all.end(), [](const DoneRow& row) { return !row.note.isEmpty(); });
        // True only when the mode no longer fits the rows: a note has appeared while heights are
        // uniform, or the last note has gone while rows are measured. In the second case refit
        // sets the one-height size again, as the function returns before its own sum.
        if (noted == uniformItemSizes()) {
            setUniformItemSizes(!noted);
            if (!noted) refit();
        }
    }
    if (uniformItemSizes()) return;
    int height = 0;
    // Rows of 30, 46 and 30 points give a list 106 high; no rows give 0.
    for (int row = 0; row < rows_->rowCount(); ++row) height += sizeHintForRow(row);
    setFixedHeight(height);
    scheduleDelayedItemsLayout();
}

void DoneRowsList::resizeEvent(QResizeEvent* event) {
    // refitRows fixes the height, which can bring another resize event; with the width unchanged,
    // that one does not measure again.
    const bool widthChanged = event->size().width() != event->oldSize().width();
    InlineListView::resizeEvent(event);
    // An error's lines follow the width.
    if (widthChanged) refitRows();
}

void DoneRowsList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid()) {
        // A row without a file still uses up the key, so Space does not reach the base view.
        if (const auto& file = rows_->rowAt(current.row()).reveal) emit delegate_->revealRequested(*file);
        event->accept();
        return;
    }
    InlineListView::keyPressEvent(event);
}

}  // namespace dorvik
