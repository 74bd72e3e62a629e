#include "transcript_ui/views/QtTranscriptDialogs.h"

#include "workspace/views/MessageBoxAlertPresenter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace dorvik {

bool QtTranscriptDialogs::confirm(const QString& message, const QString& informative, const QStringList& buttons) {
    return MessageBoxAlertPresenter(parent_).confirm(ConfirmationAlert{message, informative, buttons});
}

void QtTranscriptDialogs::showFailure(const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent_);
    box.setInformativeText(informative);
    box.exec();
}

std::optional<std::filesystem::path> QtTranscriptDialogs::chooseExportLocation(const QString& title,
                                                                               const QString& proposedName,
                                                                               const QStringList& nameFilters) {
    QFileDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace dorvik
