#pragma once
// The import sheet while the run works: which file of how many, the file's name and the bytes copied of
// it, and Cancel (Esc), which only asks the run to stop. The header also cancels, then closes the sheet.
#include "import/ImportPreviewRow.h"
#include "import_ui/views/ImportStageFrame.h"

#include <optional>

class QLabel;
class QProgressBar;

namespace dorvik {

class ImportViewModel;

class ImportingStageView : public ImportStageFrame {
    Q_OBJECT
public:
    ImportingStageView(ImportViewModel* vm, TextScaler* scaler, QWidget* parent = nullptr);

    // Shows `progress` (the model's, whenever it changes); none shows only the large spinner.
    void showProgress(const std::optional<ImportProgress>& progress);

signals:
    void dismissRequested();

private:

    ImportViewModel* vm_;
    QProgressBar* largeSpinner_;
    QWidget* groups_;
    QLabel* count_;
    QProgressBar* overall_;
    QLabel* filename_;
    QProgressBar* byteBar_;
    QLabel* byteText_;
    QProgressBar* smallSpinner_;
};

}  // namespace dorvik
