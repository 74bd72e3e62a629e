#pragma once
// The first stage of the import sheet: the folders and files to import, whether folders are searched
// with their subfolders, and Scan. Everything it shows and changes lives in the ImportViewModel.
#include "import_ui/views/ImportStageFrame.h"

#include <functional>

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace dorvik {

class FilePanels;
class ImportViewModel;
class TextScaler;
class WizardHeaderBar;

class SourcesStageView : public ImportStageFrame {
    Q_OBJECT
public:
    SourcesStageView(ImportViewModel& vm, FilePanels& panels, std::function<void()> onCancel, TextScaler* scaler,
                     QWidget* parent = nullptr);

    // The header, for the sheet to show the project and to close it.

    // Runs a panel and adds what it returns, in the panel's order.
    void chooseFolders();
    void chooseFiles();

private:
    void rebuildSources();
    void scanIfEnabled();

    ImportViewModel& vm_;
    FilePanels& panels_;
    std::function<void()> onCancel_;
    TextScaler* scaler_;
    QVBoxLayout* sourceList_;
    QAbstractButton* recursive_;
    QPushButton* scan_;
};

}  // namespace dorvik
