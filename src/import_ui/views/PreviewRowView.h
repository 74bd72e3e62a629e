#pragma once
// One line of the import preview: include box, source and proposed names, collision badge, sidecar and
// size, and the row's speech switches. It shows a row and reports flips; the model decides what changes.
#include "import/ImportPreviewRow.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace dorvik {

class ElidedLabel;
class RoundedFill;
class TextScaler;

class PreviewRowView : public QWidget {
    Q_OBJECT
public:
    PreviewRowView(const ImportPreviewRow& row, TextScaler* scaler, QWidget* parent = nullptr);
    // Shows the row's current values; the names, badge and size are those of the same scanned file.
    void display(const ImportPreviewRow& row);

signals:
    void includeFlipped();
    void speechFlipped();
    void autoTranscribeFlipped();

private:
    void flipped(void (PreviewRowView::*signal)());

    ImportPreviewRow shown_;
    QAbstractButton* include_;
    ElidedLabel* name_;
    QLabel* arrow_;
    ElidedLabel* proposed_;
    RoundedFill* badge_;
    QLabel* badgeText_;
    QLabel* sidecar_;
    QLabel* size_;
    QAbstractButton* speech_;
    QAbstractButton* auto_;
    QLabel* autoLabel_;
};

}  // namespace dorvik
