/*
 * Operates the real Qt dialogs the way a user would. A panel call blocks in a modal loop, so each
 * test first queues a zero timer; its callback finds the dialog through
 * QApplication::activeModalWidget, notes what it shows and ends it by key, click or slot. The
 * notes are compared after the call returns. Where one dialog leads to another, the callback for
 * the second is queued before the first is accepted.
 */
#include "app/SelloImportFlow.h"
#include "app/views/QtFilePanels.h"
#include "kit/views/FolderPanel.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include "FakeShellStore.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dorvik;

// Keeping the file is the default: Enter and Esc keep it, only the Replace button replaces.
TEST(QtFilePanels, ReplaceQuestionKeepsTheFileUnlessReplaceIsChosen) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    QtFilePanels panels(settings);
    QString text, details;
    // Queues the reaction to the next box. act is copied into the callback because it runs after
    // this lambda has returned; text and details are filled by reference for the checks that
    // follow.
    auto answer = [&](std::function<void(QMessageBox*)> act) {
        QTimer::singleShot(0, [&, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "confirmReplaceAlert");
            text = box->text();
            details = box->informativeText();
            QDir().mkpath("/tmp/shots-triage");
            box->grab().save("/tmp/shots-triage/confirm-replace.png");
            act(box);
        });
    };
    // The file need not exist: confirmReplace asks in any case and takes the file name and the
    // name of its folder, Day1, from the path.
    const std::filesystem::path file = "/footage/Day1/Day1.qvdorvik";
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_FALSE(panels.confirmReplace(file));
    EXPECT_EQ(text, QString::fromUtf8("\u201CDay1.qvdorvik\u201D already exists. Do you want to replace it?"));
    EXPECT_EQ(details, QString::fromUtf8("A file with the same name already exists in \u201CDay1\u201D. Replacing it will "
                                         "overwrite its current contents."));
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(panels.confirmReplace(file));
    // The button is found by its visible label, so this also fixes the wording of the one choice
    // that returns true.
    answer([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Replace") b->click();
    });
    EXPECT_TRUE(panels.confirmReplace(file));
}

// The flows rely on the save panel confirming the name it returns, its completed extension included.
TEST(QtFilePanels, SavePanelAsksBeforeReplacingTheNameItCompletes) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    // The file on disk carries the extension while "Day1" is selected without it. The question can
    // only come up if the suffix is added before the check for an existing file.
    test::writeFile(dir / "Day1.qvdorvik", "keep");
    QtFilePanels panels(settings);
    QString asked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile("Day1");
        // Queued before accept is invoked, since accept opens the question in a nested loop and
        // does not return until it is answered.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->reject();
        });
        QMetaObject::invokeMethod(dialog, "accept");
        // Refusing the replacement leaves the file dialog open, so it is cancelled here to let
        // chooseSaveLocation return, with no path.
        QMetaObject::invokeMethod(dialog, "reject");
    });
    FilePanelRequest request;
    request.directory = QString::fromStdString(dir.path().string());
    request.defaultSuffix = "qvdorvik";
    EXPECT_FALSE(panels.chooseSaveLocation(request));
    EXPECT_TRUE(asked.contains("Day1.qvdorvik")) << asked.toStdString();
}

// The triage import through the real panels: texts, starting folder, proposed name and the completed
// extension reach the store.
TEST(QtFilePanels, SelloImportThroughTheDialogs) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    // The folder name matters: the save panel is expected to start in Day1 and to propose "Day1"
    // as the project name, both taken from where the triage file lies.
    const std::filesystem::path triage = dir / "Day1" / "triage.qvsello.json";
    test::writeFile(triage, "{}");
    QtFilePanels panels(settings);
    test::FakeShellStore store;
    struct Seen {
        QString title, message, accept, fileLabel, folder, name;
        QStringList filters;
    };
    std::vector<Seen> seen;
    // A std::function rather than auto, because the lambda calls itself for the second dialog, and
    // an auto variable cannot be used in its own initialiser.
    std::function<void(int)> answer = [&](int step) {
        QTimer::singleShot(0, [&, step] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->resize(760, 460);
            QDir().mkpath("/tmp/shots-triage");
            dialog->grab().save(QStringLiteral("/tmp/shots-triage/sello-panel-%1.png").arg(step));
            auto* message = dialog->findChild<QLabel*>("panelMessage");
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->isVisibleTo(dialog));
            // The values are given in the order of Seen's fields. "fileNameEdit" is the object
            // name of the line edit in Qt's own dialog, so this needs the widget dialog and not a
            // native one.
            seen.push_back({dialog->windowTitle(), message->text(), dialog->labelText(QFileDialog::Accept),
                            dialog->labelText(QFileDialog::FileName), dialog->directory().absolutePath(),
                            dialog->findChild<QLineEdit*>("fileNameEdit")->text(), dialog->nameFilters()});
            if (step == 0) {
                dialog->selectFile(QString::fromStdString(triage.string()));
                // The second answer is queued while the first dialog is still up. Its timer cannot
                // fire before this callback has finished, and accept below closes the first dialog
                // by then.
                answer(1);
            }
            // In step 1 nothing is selected first, so the proposed name is accepted as it stands
            // and the panel completes "Day1" to Day1.qvdorvik.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(0);
    // Returns only after both dialogs have been answered, so the store's calls and the notes can
    // be read straight away.
    sello_flow::chooseSelloSelectsFile(panels, store);
    const std::filesystem::path project = dir / "Day1" / "Day1.qvdorvik";
    // The fake store logs a call as one line of text. Comparing the whole list also shows that the
    // import was requested exactly once, with the triage file first and the project second.
    EXPECT_EQ(store.calls, std::vector<std::string>{"sello " + triage.string() + " " + project.string()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Import from Quivane Sello");
    EXPECT_EQ(seen[0].accept, "Choose");
    EXPECT_EQ(seen[0].filters, (QStringList{"All files (*)", "JSON files (*.json)"}));
    EXPECT_EQ(seen[0].message,
              "Choose the triage file from Quivane Sello (e.g. triage.qvsello.json, saved next to your footage).");
    EXPECT_EQ(seen[1].title, "Save Quivane Dorvik Project");
    EXPECT_EQ(seen[1].message,
              QString::fromUtf8("Choose where to save the project. Your footage isn't moved \u2014 it's referenced in place."));
    EXPECT_EQ(seen[1].accept, "Create");
    EXPECT_EQ(seen[1].fileLabel, "Save As:");
    EXPECT_EQ(seen[1].folder.toStdString(), (dir / "Day1").string());
    EXPECT_EQ(seen[1].name, "Day1");
}

// Qt's own folder dialog is captioned "Find Directory" unless it is given a title.
TEST(QtFilePanels, EveryFolderAndFileChooserHasATitleOfItsOwn) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.ini").string()));
    QtFilePanels panels(settings);
    QStringList titles;
    // Serves one dialog only, so it is called again before each chooser. It notes the title and
    // cancels.
    auto cancelNextPanel = [&titles] {
        QTimer::singleShot(0, [&titles] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            titles << dialog->windowTitle();
            dialog->reject();
        });
    };
    cancelNextPanel();
    EXPECT_TRUE(panels.chooseItemsToOpen(OpenPanelItems::folders).empty());
    cancelNextPanel();
    EXPECT_TRUE(panels.chooseItemsToOpen(OpenPanelItems::mediaFiles).empty());
    cancelNextPanel();
    // This chooser is a free function outside QtFilePanels and gets its title from the caller.
    // Cancelling gives an empty result here as well.
    EXPECT_FALSE(folder_panel::choose(nullptr, QStringLiteral("Choose Export Folder"), dir.path()));
    // Titles are collected in call order, so a dialog falling back to Qt's own caption shows up at
    // its position in the list.
    EXPECT_EQ(titles, (QStringList{"Choose Folders", "Choose Files", "Choose Export Folder"}));
}
