#pragma once
// The results stage of the import sheet: what the scan found, the import mode, the speech switches in bulk
// and per clip, one row per preview row, Back and Begin Import. It keeps no state of its own: every value is
// read from the ImportViewModel when it changes and every change goes through it. The preview is a list
// model the delegate paints, told only the rows that changed, so a thousand clips open at once.
#include "import_ui/views/ImportStageFrame.h"
#include "import_ui/views/PreviewRowDelegate.h"

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace dorvik {

class ElidedLabel;
class ImportPreviewListModel;
class ImportViewModel;
class InlineListView;
class TextScaler;
class WizardHeaderBar;

class ResultsStageView : public ImportStageFrame {
    Q_OBJECT
public:
    ResultsStageView(ImportViewModel& vm, std::function<void()> onBack, TextScaler* scaler,
                     QWidget* parent = nullptr);

    InlineListView* previewList() const { return list_; }
    ImportPreviewListModel* previewRows() const { return rows_; }
    PreviewRowDelegate* rowDelegate() const { return delegate_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshCounts();
    void refreshMode();
    void refreshRows();
    void flip(int row, PreviewRowDelegate::Switch which);

    ImportViewModel& vm_;
    std::function<void()> onBack_;
    TextScaler* scaler_;
    QLabel* summary_;
    QRadioButton* inPlace_;
    QRadioButton* copied_;
    QWidget* destination_;
    ElidedLabel* destinationPath_;
    QLabel* destinationRefusal_;
    QAbstractButton* bulkSpeech_;
    QAbstractButton* bulkAuto_;
    QLabel* includedCount_;
    ImportPreviewListModel* rows_;
    PreviewRowDelegate* delegate_;
    InlineListView* list_;
    QPushButton* begin_;
};

}  // namespace dorvik
