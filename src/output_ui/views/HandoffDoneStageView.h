#pragma once
// The hand-off sheet's done stage: the headline, a general error, the count badges, the package with its
// project file, and one row per succeeded and per failed or cancelled row. The sheet hands it the view
// model's result whenever it changes; the lists take only the rows that differ.
#include "handoff/HandoffResult.h"
#include "output_ui/views/DoneStagePanel.h"

#include <filesystem>
#include <optional>

namespace dorvik {

class HandoffDoneStageView : public DoneStagePanel {
    Q_OBJECT
public:
    explicit HandoffDoneStageView(TextScaler* scaler, QWidget* parent = nullptr);

    void present(const HandoffResult* result);

    // The package row's button that shows the project file, null without a project file.
    QPushButton* revealProjectButton() const { return revealProject_; }

signals:
    // Open a folder in the file browser.
    void openFolderRequested(const std::filesystem::path& folder);
    // Show a file selected in its folder.
    void revealRequested(const std::filesystem::path& file);

private:
    QPushButton* revealProject_ = nullptr;
    std::optional<std::filesystem::path> packageFolder_;
};

}  // namespace dorvik
