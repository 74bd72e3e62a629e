#include "app/views/QtFilePanels.h"

#include "app/PanelFolders.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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

bool QtFilePanels::confirmReplace(const std::filesystem::path& file) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Replace File"),
                    QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?")
                        .arg(QString::fromStdString(file.filename().string())),
                    QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("confirmReplaceAlert"));
    box.setInformativeText(QStringLiteral("A file with the same name already exists in \u201C%1\u201D. Replacing it "
                                          "will overwrite its current contents.")
                               .arg(QString::fromStdString(file.parent_path().filename().string())));
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Keeping the file is the answer for Enter and Esc.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

}  // namespace dorvik
