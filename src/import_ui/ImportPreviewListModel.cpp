/*
 * Answers the display role with a row's escaped source file name; other roles and invalid indexes
 * get an empty QVariant.
 */
#include "import_ui/ImportPreviewListModel.h"

#include "import_ui/ImportPreviewTexts.h"

namespace dorvik {

QVariant ImportPreviewListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(import_stage::sourceFileName(rowAt(index.row())));
}

}  // namespace dorvik
