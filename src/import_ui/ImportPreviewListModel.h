#pragma once
// The results stage's preview list: the view model's preview rows, keyed by the scanned video's id. The
// stage hands it all rows on every change; a flip of one switch reaches the list as one changed row.
#include "app/KeyedRowsModel.h"
#include "import/ImportPreviewRow.h"

#include <string>

namespace dorvik {

struct ImportPreviewKey {
    const std::string& operator()(const ImportPreviewRow& row) const { return row.id; }
};

class ImportPreviewListModel : public KeyedRowsModel<ImportPreviewRow, ImportPreviewKey> {
    Q_OBJECT
public:
    using KeyedRowsModel::KeyedRowsModel;

    // Display: the source file's name.
    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace dorvik
