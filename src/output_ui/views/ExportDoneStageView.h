#pragma once
// The export sheet's done stage: the headline, a failed backup's warning, the summary chips, the manifest
// with its path or its error, and one row per succeeded and per failed file (a succeeded row's Reveal shows
// its file). The sheet hands it the view model's result, backup error and output folder each time they
// change; the lists take only the rows that differ.
#include "export/ExportBatchResult.h"
#include "output_ui/views/DoneStagePanel.h"

#include <filesystem>
#include <optional>

namespace dorvik {

class ExportDoneStageView : public DoneStagePanel {
    Q_OBJECT
public:
    explicit ExportDoneStageView(TextScaler* scaler, QWidget* parent = nullptr);

    void present(const ExportBatchResult* result, const std::optional<std::string>& backupError,
                 const std::optional<std::filesystem::path>& outputFolder);

signals:
    // Show a file (a row, the manifest) or the output folder in the file browser.
    void revealRequested(const std::filesystem::path& path);

private:
    std::optional<std::filesystem::path> outputFolder_;
};

}  // namespace dorvik
