/*
 * Asks the desktop to show a path, from the most exact way to the least: select the item over
 * D-Bus, open its parent folder, and at last tell the user that neither worked.
 */
#include "output_ui/views/FileBrowserReveal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace dorvik {

namespace {

bool openFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void tellNothingOpened(const std::filesystem::path& path) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("No File Manager"),
                                QStringLiteral("No file manager could be started to show \u201C%1\u201D.")
                                    .arg(QString::fromStdString(path.string())),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("noFileManagerAlert"));
    // open() returns at once, so no caller is left to delete the box; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

void revealInFileBrowser(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code overload a failed lookup counts as "not there" instead of throwing.
    if (std::filesystem::exists(path, error)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path.string())).toString()} << QString();
        // Blocks the calling thread for at most 2000 ms; a timeout or error reply falls through to
        // opening the parent folder.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    // For /a/b/clip.mov this opens /a/b, while the message names the full path.
    if (!openFolder(path.parent_path())) tellNothingOpened(path);
}

void openInFileBrowser(const std::filesystem::path& folder) {
    if (!openFolder(folder)) tellNothingOpened(folder);
}

}  // namespace dorvik
