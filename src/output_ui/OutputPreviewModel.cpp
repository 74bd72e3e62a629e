/*
 * Answers a view's requests for a row's name, key or detail; an invalid index or another role gets
 * an empty value.
 */
#include "output_ui/OutputPreviewModel.h"

namespace dorvik {

QVariant OutputPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OutputPreviewRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.name;
    case keyRole: return QString::fromStdString(row.key);
    case detailRole: return row.detail;
    default: return {};
    }
}

}  // namespace dorvik
