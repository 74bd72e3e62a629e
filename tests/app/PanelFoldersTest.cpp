/*
 * Checks which folder a file dialog starts in. The first test covers the choice itself, with paths
 * passed in as strings. The second drives real QFileDialogs from timers and shows the chosen
 * file's folder travelling through Settings to the next dialog, even from an open panel to a save
 * panel.
 */
#include "app/PanelFolders.h"
#include "app/views/QtFilePanels.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dorvik;

TEST(PanelFolders, RequestedThenLastUsedThenHome) {
    test::TempDir dir;
    const QString existing = QString::fromStdString(dir.path().string());
    const QString gone = existing + "/gone";
    // A requested folder wins without having to exist ("/asked" is never created), while the last
    // used one counts only if it is still there.
    struct Case {
        QString requested, lastUsed, expected;
    } cases[] = {
        {"/asked", existing, "/asked"},
        {"", existing, existing},
        {"", gone, "/home/me"},  // a remembered folder that was removed
        {"", "", "/home/me"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel_folder::startFolder(c.requested, c.lastUsed, "/home/me"), c.expected) << c.lastUsed.toStdString();
    EXPECT_EQ(panel_folder::folderOf("/footage/Beach/Beach.qvdorvik"), "/footage/Beach");
}

TEST(PanelFolders, DialogsOpenAtHomeThenWhereTheLastFileWasChosen) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    test::writeFile(dir / "shoot" / "Beach.qvdorvik", "{}");
    const QString chosenFolder = QString::fromStdString((dir / "shoot").string());
    QtFilePanels panels(settings);

    QStringList openedIn;
    // Must be called before the panel opens, because the panel call blocks until its dialog
    // closes. The zero timer fires inside the dialog's own event loop, and by then the parameter
    // is gone, so file is captured by value.
    auto answer = [&](const QString& file) {
        QTimer::singleShot(0, [&, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Read before a file is selected, as selecting one can move the dialog to another
            // folder.
            openedIn << dialog->directory().absolutePath();
            if (file.isEmpty()) return dialog->reject();
            dialog->selectFile(file);
            // accept is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(chosenFolder + "/Beach.qvdorvik");
    const auto chosen = panels.chooseFileToOpen({});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->filename(), "Beach.qvdorvik");
    EXPECT_EQ(settings.value(panel_folder::kLastFolderKey).toString(), chosenFolder);
    // An empty answer cancels the dialog. The save panel is still expected to start where the open
    // panel left off.
    answer({});
    EXPECT_FALSE(panels.chooseSaveLocation({}));
    ASSERT_EQ(openedIn.size(), 2);
    EXPECT_EQ(openedIn[0], QDir::homePath());  // never the working directory
    EXPECT_EQ(openedIn[1], chosenFolder);
}
