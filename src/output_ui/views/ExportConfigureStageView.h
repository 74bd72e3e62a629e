#pragma once
// The export sheet's first stage: output folder, mode, output kinds, what to include, handles and naming,
// with a preview of every file the export will write. Everything shown is recomputed from the view model
// and the open project whenever either changes.
#include "model/OutputSubMode.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorvik {

class ElidedLabel;
class ExportViewModel;
class NamingOptionsSection;
class OutputModeToggle;
class ProjectStore;
class QuivaneCheckbox;
class SegmentedPicker;
class TextScaler;

class ExportConfigureStageView : public QWidget {
    Q_OBJECT
public:
    // Opens the folder chooser, starting in the given folder; none when the user cancels.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(const std::optional<std::filesystem::path>&)>;

    ExportConfigureStageView(std::shared_ptr<ExportViewModel> vm, ProjectStore& store, OutputSubMode outputMode,
                             FolderChooser chooseFolder, TextScaler* scaler, QWidget* parent = nullptr);

    void refresh();

    OutputModeToggle* toggle() const { return toggle_; }
    SegmentedPicker* modePicker() const { return mode_; }
    SegmentedPicker* outputPicker() const { return output_; }
    SegmentedPicker* handlesPicker() const { return handles_; }
    NamingOptionsSection* naming() const { return naming_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* colorWarningLabel() const { return warning_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* chooseButton() const { return choose_; }
    QWidget* previewList() const { return preview_; }
    QuivaneCheckbox* wholeClipsBox() const { return wholeClips_; }

signals:
    void outputModeAssigned(OutputSubMode mode);
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startExport();

    std::shared_ptr<ExportViewModel> vm_;
    ProjectStore& store_;
    FolderChooser chooseFolder_;
    TextScaler* scaler_;
    OutputModeToggle* toggle_;
    ElidedLabel* folder_;
    QPushButton* choose_;
    SegmentedPicker* mode_;
    QLabel* modeCaption_;
    QLabel* warning_;
    SegmentedPicker* output_;
    QLabel* outputCaption_;
    QuivaneCheckbox* wholeClips_;
    QuivaneCheckbox* subclips_;
    QuivaneCheckbox* newOnly_;
    SegmentedPicker* handles_;
    NamingOptionsSection* naming_;
    QLabel* summary_;
    QWidget* preview_;
    QVBoxLayout* previewRows_;
    QPushButton* start_;
    bool refreshing_ = false;
};

}  // namespace dorvik
