#pragma once
// The preview list of an output sheet's configure stage: one row per file or clip the run will write, each
// a kind symbol, a name and a detail. The sheet hands it the whole plan on every change; only the rows that
// differ reach the list.
#include "app/KeyedRowsModel.h"

#include <QString>

#include <string>

namespace dorvik {

struct OutputPreviewRow {
    std::string key;
    QString symbol;       // the kind's symbol name
    bool accent = false;  // the symbol in the accent colour rather than the secondary text's
    QString name;         // a file name: monospaced, shortened in the middle
    QString detail;       // beside the name, in the secondary colour

    bool operator==(const OutputPreviewRow&) const = default;
};

struct OutputPreviewKey {
    const std::string& operator()(const OutputPreviewRow& row) const { return row.key; }
};

class OutputPreviewModel : public KeyedRowsModel<OutputPreviewRow, OutputPreviewKey> {
    Q_OBJECT
public:
    enum Role { keyRole = Qt::UserRole + 1, detailRole };

    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace dorvik
