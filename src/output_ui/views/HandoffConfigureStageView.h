#pragma once
// The hand-off sheet's first stage: destination (with the remembered folders), package name, mode, output,
// subclip handles, colour baking and naming, what the package will hold, and Generate. Everything shown is
// recomputed from the view model and the open project whenever either changes.
#include "model/OutputSubMode.h"
#include "output_ui/views/ExportConfigureStageView.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dorvik {

class ElidedLabel;
class NamingOptionsSection;
class OutputModeToggle;
class ProjectStore;
class QuivaneCheckbox;
class SegmentedPicker;
class SelectsHandoffViewModel;
class TextScaler;

class HandoffConfigureStageView : public QWidget {
    Q_OBJECT
public:
    using FolderChooser = ExportConfigureStageView::FolderChooser;

    HandoffConfigureStageView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                              OutputSubMode outputMode, FolderChooser chooseFolder, TextScaler* scaler,
                              QWidget* parent = nullptr);

    void refresh();

    OutputModeToggle* toggle() const { return toggle_; }
    ElidedLabel* destinationLabel() const { return destination_; }
    QToolButton* recentButton() const { return recent_; }
    QPushButton* chooseButton() const { return choose_; }
    QLabel* packageCaption() const { return packageCaption_; }
    QLineEdit* nameField() const { return name_; }
    SegmentedPicker* modePicker() const { return mode_; }
    QLabel* modeCaption() const { return modeCaption_; }
    SegmentedPicker* outputPicker() const { return output_; }
    SegmentedPicker* handlesPicker() const { return handles_; }
    QuivaneCheckbox* bakeBox() const { return bake_; }
    QLabel* colorCaption() const { return colorCaption_; }
    NamingOptionsSection* naming() const { return naming_; }
    QLabel* summaryLabel() const { return summary_; }
    QWidget* clipList() const { return clips_; }
    QPushButton* generateButton() const { return generate_; }

signals:
    void outputModeAssigned(OutputSubMode mode);
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void generate();

    std::shared_ptr<SelectsHandoffViewModel> vm_;
    ProjectStore& store_;
    FolderChooser chooseFolder_;
    TextScaler* scaler_;
    OutputModeToggle* toggle_;
    ElidedLabel* destination_;
    QToolButton* recent_;
    QPushButton* choose_;
    QLabel* packageCaption_;
    QLineEdit* name_;
    SegmentedPicker* mode_;
    QLabel* modeCaption_;
    SegmentedPicker* output_;
    QLabel* outputCaption_;
    SegmentedPicker* handles_;
    QuivaneCheckbox* bake_;
    QLabel* colorCaption_;
    NamingOptionsSection* naming_;
    QLabel* summary_;
    QWidget* clips_;
    QVBoxLayout* clipRows_;
    QPushButton* generate_;
    bool refreshing_ = false;
};

}  // namespace dorvik
