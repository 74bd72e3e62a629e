#pragma once
// The results stage of the import sheet: what the scan found, the import mode, the speech switches in bulk
// and per clip, one row per preview row, Back and Begin Import. It keeps no state of its own: every value is
// read from the ImportViewModel when it changes and every change goes through it.
#include "import_ui/views/ImportStageFrame.h"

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
class ImportViewModel;
class PreviewRowView;
class TextScaler;
class WizardHeaderBar;

class ResultsStageView : public ImportStageFrame {
    Q_OBJECT
public:
    ResultsStageView(ImportViewModel& vm, std::function<void()> onBack, TextScaler* scaler,
                     QWidget* parent = nullptr);

    // The header, for the sheet to show the project and to close it.

private:
    void refreshCounts();
    void refreshMode();
    void refreshRows();

    ImportViewModel& vm_;
    std::function<void()> onBack_;
    TextScaler* scaler_;
    QLabel* summary_;
    QRadioButton* inPlace_;
    QRadioButton* copied_;
    QWidget* destination_;
    ElidedLabel* destinationPath_;
    QAbstractButton* bulkSpeech_;
    QAbstractButton* bulkAuto_;
    QLabel* includedCount_;
    QWidget* list_;
    QVBoxLayout* rowsLayout_;
    std::vector<PreviewRowView*> rows_;
    std::vector<std::string> rowIds_;  // the ids rows_ shows, in order
    QPushButton* begin_;
};

}  // namespace dorvik
