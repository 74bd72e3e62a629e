#include "transcript_ui/views/QtTranscriptDialogs.h"

#include "workspace/views/MessageBoxAlertPresenter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <map>

namespace dorvik {

bool QtTranscriptDialogs::confirm(const QString& message, const QString& informative, const QStringList& buttons) {
    return MessageBoxAlertPresenter(parent_).confirm(ConfirmationAlert{message, informative, buttons});
}

void QtTranscriptDialogs::showFailure(const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent_);
    box.setInformativeText(informative);
    box.exec();
}

std::optional<transcript_export::Destination> QtTranscriptDialogs::chooseExportLocation(const QString& title,
                                                                                        const QString& proposedName,
                                                                                        const QStringList& nameFilters) {
    QFileDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.selectFile(proposedName);
    // Each folder as the panel showed it, so that the export goes into that folder or nowhere: a drive pulled while
    // the panel is open leaves its bare mount point behind, which is not the folder chosen. The panel lists each folder
    // it shows on this thread; one look at the folder itself joins that.
    std::map<QString, std::optional<FileIdentity>> shown;
    const auto look = [&shown](const QString& folder) {
        shown.insert_or_assign(QDir::cleanPath(folder), transcript_export::folderIdentity(folder.toStdString()));
    };
    look(dialog.directory().absolutePath());
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, look);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = dialog.selectedFiles().constFirst();
    const auto folder = shown.find(QDir::cleanPath(QFileInfo(file).absolutePath()));
    return transcript_export::chosen(file.toStdString(),
                                     folder == shown.end() ? std::nullopt : folder->second);
}

}  // namespace dorvik
