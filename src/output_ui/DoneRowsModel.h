#pragma once
// A done screen's list of succeeded or of failed rows. The screen hands it the rows of the result every time
// it draws; a result drawn again touches no row, so the list costs one row per file whatever redraws it.
#include "app/KeyedRowsModel.h"
#include "output_ui/DoneRow.h"

namespace dorvik {

class DoneRowsModel : public KeyedRowsModel<DoneRow, DoneRowKey> {
    Q_OBJECT
public:
    enum Role { rowIdRole = Qt::UserRole + 1, errorRole, badgeRole, cancelledRole, noteRole };

    using KeyedRowsModel::KeyedRowsModel;

    // Display: the name; the badge's text, the error, whether the row was cancelled, its id and its note by their
    // roles.
    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace dorvik
