#include "kit/views/FolderPanel.h"

#include <QFileDialog>

namespace dorvik::folder_panel {

std::optional<std::filesystem::path> choose(QWidget* parent, const QString& title,
                                            const std::optional<std::filesystem::path>& start) {
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, title, start ? QString::fromStdString(start->string()) : QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

}  // namespace dorvik::folder_panel
