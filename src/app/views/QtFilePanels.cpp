#include "app/views/QtFilePanels.h"

#include "app/PanelFolders.h"

#include <QFileDialog>

namespace dorvik {

std::optional<std::filesystem::path> QtFilePanels::run(const FilePanelRequest& r, bool save) {
    QFileDialog dialog(parent_);
    // The title carries the panel's message when it has no title of its own.
    dialog.setWindowTitle(r.title.isEmpty() ? r.message : r.title);
    if (!r.message.isEmpty() && !r.title.isEmpty()) dialog.setToolTip(r.message);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, r.prompt);
    if (!r.nameFieldLabel.isEmpty()) dialog.setLabelText(QFileDialog::FileName, r.nameFieldLabel);
    // Without a folder of its own the dialog would start in the working directory.
    dialog.setDirectory(panel_folder::startFolder(settings_, r.directory));
    if (!r.nameFilters.isEmpty()) dialog.setNameFilters(r.nameFilters);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.defaultName.isEmpty()) dialog.selectFile(r.defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    std::filesystem::path chosen(dialog.selectedFiles().constFirst().toStdString());
    panel_folder::remember(settings_, chosen);
    return chosen;
}

std::optional<std::filesystem::path> QtFilePanels::chooseFileToOpen(const FilePanelRequest& request) {
    return run(request, false);
}

std::optional<std::filesystem::path> QtFilePanels::chooseSaveLocation(const FilePanelRequest& request) {
    return run(request, true);
}

}  // namespace dorvik
