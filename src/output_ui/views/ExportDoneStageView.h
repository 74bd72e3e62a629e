#pragma once
// The export sheet's done stage: the headline, a failed backup's warning, the summary chips, the manifest
// with its path or its error, and one row per succeeded and per failed file. The sheet hands it the view
// model's result, backup error and output folder each time they change; it rebuilds its rows from them.
#include "export/ExportBatchResult.h"

#include <QWidget>

#include <filesystem>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace dorvik {

class TextScaler;
class WizardHeaderBar;

class ExportDoneStageView : public QWidget {
    Q_OBJECT
public:
    explicit ExportDoneStageView(TextScaler* scaler, QWidget* parent = nullptr);

    void present(const ExportBatchResult* result, const std::optional<std::string>& backupError,
              const std::optional<std::filesystem::path>& outputFolder);

    QString headline() const { return headline_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* exportAgainButton() const { return again_; }
    QPushButton* revealFolderButton() const { return revealFolder_; }
    QWidget* contentColumn() const { return content_; }

signals:
    void revealRequested(const std::filesystem::path& path);
    void exportMoreRequested();
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TextScaler* scaler_;
    QVBoxLayout* column_;
    WizardHeaderBar* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* items_ = nullptr;
    QPushButton* revealFolder_;
    QPushButton* again_;
    QPushButton* done_;
    QString headline_;
    std::optional<std::filesystem::path> outputFolder_;
};

}  // namespace dorvik
