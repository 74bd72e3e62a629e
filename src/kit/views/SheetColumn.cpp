#include "kit/views/SheetColumn.h"

#include <QHBoxLayout>
#include <QWidget>

namespace dorvik::view_style {

void centreSheetColumn(QHBoxLayout* row, QWidget* column, Qt::Alignment alignment) {
    column->setMaximumWidth(kSheetColumnMaxWidth);
    if (column->objectName().isEmpty()) column->setObjectName(QStringLiteral("sheetColumn"));
    // The column takes nearly all the room until its maximum; past it the two sides share the rest.
    row->addStretch(1);
    row->addWidget(column, 100, alignment);
    row->addStretch(1);
}

}  // namespace dorvik::view_style
