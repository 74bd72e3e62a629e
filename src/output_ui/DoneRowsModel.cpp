#include "output_ui/DoneRowsModel.h"

namespace dorvik {

QVariant DoneRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DoneRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.name;
    case rowIdRole: return QString::fromStdString(row.rowId);
    case errorRole: return row.error;
    case badgeRole: return export_done::hdBadgeText(row.badge);
    case cancelledRole: return row.mark == DoneRow::Mark::cancelled;
    case noteRole: return row.note;
    default: return {};
    }
}

}  // namespace dorvik
