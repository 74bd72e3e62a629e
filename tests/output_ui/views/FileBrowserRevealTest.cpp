/*
 * Checks that opening a folder goes to the handler registered for file URLs, and that the user
 * gets a message box when nothing can take it. A QObject slot first acts as that handler and
 * collects the URLs. Then it is unregistered and both functions run against the real desktop,
 * unless that can open folders, in which case the rest is skipped.
 */
#include "output_ui/views/FileBrowserReveal.h"

#include "support/TempFiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvik;

namespace {

// The file manager of the test: takes every folder it is asked to open, or none.
class FileManager : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

QMessageBox* shownAlert() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "noFileManagerAlert")
            return box;
    return nullptr;
}

}  // namespace

// Reveal and open-folder buttons never do nothing in silence: without a file manager the user reads why.
TEST(FileBrowserReveal, SaysSoWhenNoFileManagerCanBeStarted) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "take1.mp4";
    test::writeFile(file, "video");

    FileManager manager;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &manager, "open");
    openInFileBrowser(dir.path());
    EXPECT_EQ(manager.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))});
    EXPECT_EQ(shownAlert(), nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // This probe really opens the folder where it can, so the alert is checked only where opening
    // fails.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))))
        GTEST_SKIP() << "this machine has a file manager";
    for (const auto& reveal : {&revealInFileBrowser, &openInFileBrowser}) {
        reveal(file);
        QMessageBox* alert = shownAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("No file manager could be started to show \u201C%1\u201D.")
                                     .arg(QString::fromStdString(file.string())));
        // Closed before the next round, so that shownAlert cannot find the earlier box.
        alert->close();
        QApplication::processEvents();
    }
}

#include "FileBrowserRevealTest.moc"
