#include "transcript_ui/views/QtTranscriptDialogs.h"

#include "workspace/views/MessageBoxAlertPresenter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>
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

namespace {

// The save panel, telling what the user accepted before it asks about replacing a file there: the answer is about the
// file and folder as they were when asked.
class ExportPanel final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<void(const QString& file)> accepting;

    void accept() override {
        const QStringList files = selectedFiles();
        if (accepting && !files.isEmpty()) accepting(files.constFirst());
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<transcript_export::Destination> QtTranscriptDialogs::chooseExportLocation(const QString& title,
                                                                                        const QString& proposedName,
                                                                                        const QStringList& nameFilters) {
    ExportPanel dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.selectFile(proposedName);
    // Each folder as the panel showed it, so that the export goes into that folder or nowhere: a drive pulled while
    // the panel is open leaves its bare mount point behind, and a folder swapped for a link leads elsewhere; neither
    // is the folder chosen. The panel lists each folder it shows on this thread; one look at the folder itself joins
    // that. A folder moved into is looked at as the panel moves into it; one whose path is typed in the name field, as
    // its path first appears there (typed, completed or pasted), and that look stays: the panel relists a folder that
    // changed under it, which is not choosing it again.
    std::map<QString, std::optional<FileIdentity>> shown;
    const auto look = [&shown](const QString& folder) {
        shown.insert_or_assign(QDir::cleanPath(folder), transcript_export::folderIdentity(folder.toStdString()));
    };
    const auto firstLook = [&shown](const QString& folder) {
        const auto seen = shown.find(QDir::cleanPath(folder));
        if (seen == shown.end() || !seen->second)
            shown.insert_or_assign(QDir::cleanPath(folder), transcript_export::folderIdentity(folder.toStdString()));
    };
    look(dialog.directory().absolutePath());
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, look);
    // Also a folder the panel moves into without saying it was entered: its path typed and Enter, Back, Forward.
    if (auto* listing = dialog.findChild<QFileSystemModel*>())
        QObject::connect(listing, &QFileSystemModel::rootPathChanged, &dialog, look);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, &dialog, [&dialog, firstLook](const QString& typed) {
            const qsizetype slash = typed.lastIndexOf(u'/');
            if (slash < 0) return;
            QString folder = typed.left(slash + 1);
            if (folder.startsWith(u"~/")) folder = QDir::homePath() + folder.mid(1);
            firstLook(dialog.directory().absoluteFilePath(folder));
        });
    std::optional<transcript_export::Destination> accepted;
    dialog.accepting = [&](const QString& file) {
        // A folder typed blind is chosen here.
        const QString folder = QFileInfo(file).absolutePath();
        firstLook(folder);
        accepted = transcript_export::chosen(file.toStdString(), shown[QDir::cleanPath(folder)]);
    };
    if (dialog.exec() != QDialog::Accepted || !accepted) return std::nullopt;
    return accepted;
}

}  // namespace dorvik
