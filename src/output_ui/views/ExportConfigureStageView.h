#pragma once
// The export sheet's first stage: output folder, mode, output kinds, what to include, handles and naming,
// with a preview of every file the export will write. Everything shown is recomputed from the view model
// and the open project whenever either changes while the stage is shown (else once it shows again); the
// preview's list is told only the rows that changed.
#include "output_ui/views/ConfigureStagePanel.h"

#include <memory>

namespace dorvik {

class ExportViewModel;
class QuivaneCheckbox;

class ExportConfigureStageView : public ConfigureStagePanel {
    Q_OBJECT
public:
    ExportConfigureStageView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                             FolderChooser chooseFolder, TextScaler* scaler, QWidget* parent = nullptr);

    void refresh() override;

    QLabel* colorWarningLabel() const { return warning_; }
    QLabel* folderNoticeLabel() const { return folderNotice_; }
    QPushButton* startButton() const { return primary_; }
    InlineListView* previewList() const { return preview_.list; }
    OutputPreviewModel* previewRows() const { return preview_.rows; }
    QuivaneCheckbox* wholeClipsBox() const { return wholeClips_; }

protected:
    void startRun(const Project& project) override;

private:
    std::shared_ptr<ExportViewModel> vm_;
    ElidedLabel* folder_;
    QLabel* warning_;
    QLabel* folderNotice_;
    QuivaneCheckbox* wholeClips_;
    QuivaneCheckbox* subclips_;
    QuivaneCheckbox* newOnly_;
    PreviewList preview_{};
};

}  // namespace dorvik
