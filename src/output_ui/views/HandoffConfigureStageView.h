#pragma once
// The hand-off sheet's first stage: destination (with the remembered folders), package name, mode, output,
// subclip handles, colour baking and naming, what the package will hold, and Generate. Everything shown is
// recomputed from the view model and the open project whenever either changes while the stage is shown (else
// once it shows again); the list of included clips is told only the rows that changed.
#include "output_ui/views/ConfigureStagePanel.h"

#include <memory>

class QLineEdit;
class QToolButton;

namespace dorvik {

class QuivaneCheckbox;
class SelectsHandoffViewModel;

class HandoffConfigureStageView : public ConfigureStagePanel {
    Q_OBJECT
public:
    HandoffConfigureStageView(std::shared_ptr<SelectsHandoffViewModel> vm, ProjectStore& store,
                              OutputSubMode outputMode, FolderChooser chooseFolder, TextScaler* scaler,
                              QWidget* parent = nullptr);

    void refresh() override;

    ElidedLabel* destinationLabel() const { return destination_; }
    QToolButton* recentButton() const { return recent_; }
    QLabel* packageCaption() const { return packageCaption_; }
    QLineEdit* nameField() const { return name_; }
    QuivaneCheckbox* bakeBox() const { return bake_; }
    QLabel* colorCaption() const { return colorCaption_; }
    InlineListView* clipList() const { return clips_.list; }
    OutputPreviewModel* clipRows() const { return clips_.rows; }
    QPushButton* generateButton() const { return primary_; }

protected:
    void startRun(const Project& project) override;

private:
    std::shared_ptr<SelectsHandoffViewModel> vm_;
    ElidedLabel* destination_;
    QToolButton* recent_;
    QLabel* packageCaption_;
    QLineEdit* name_;
    QuivaneCheckbox* bake_;
    QLabel* colorCaption_;
    PreviewList clips_{};
};

}  // namespace dorvik
