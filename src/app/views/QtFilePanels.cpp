#include "app/views/QtFilePanels.h"

#include <QFileDialog>

namespace dorvik {
namespace {

std::optional<std::filesystem::path> run(QWidget* parent, const FilePanelRequest& r, bool save) {
    QFileDialog dialog(parent);
    // The title carries the panel's message when it has no title of its own.
    dialog.setWindowTitle(r.title.isEmpty() ? r.message : r.title);
    if (!r.message.isEmpty() && !r.title.isEmpty()) dialog.setToolTip(r.message);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, r.prompt);
    if (!r.nameFieldLabel.isEmpty()) dialog.setLabelText(QFileDialog::FileName, r.nameFieldLabel);
    if (!r.directory.isEmpty()) dialog.setDirectory(r.directory);
    if (!r.nameFilters.isEmpty()) dialog.setNameFilters(r.nameFilters);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.defaultName.isEmpty()) dialog.selectFile(r.defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtFilePanels::chooseFileToOpen(const FilePanelRequest& request) {
    return run(parent_, request, false);
}

std::optional<std::filesystem::path> QtFilePanels::chooseSaveLocation(const FilePanelRequest& request) {
    return run(parent_, request, true);
}

}  // namespace dorvik
