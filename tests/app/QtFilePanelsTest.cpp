#include "app/views/QtFilePanels.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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
    const std::filesystem::path file = "/footage/Day1/Day1.qvdorvik";
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_FALSE(panels.confirmReplace(file));
    EXPECT_EQ(text, QString::fromUtf8("\u201CDay1.qvdorvik\u201D already exists. Do you want to replace it?"));
    EXPECT_EQ(details, QString::fromUtf8("A file with the same name already exists in \u201CDay1\u201D. Replacing it will "
                                         "overwrite its current contents."));
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(panels.confirmReplace(file));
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
    test::writeFile(dir / "Day1.qvdorvik", "keep");
    QtFilePanels panels(settings);
    QString asked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile("Day1");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->reject();
        });
        QMetaObject::invokeMethod(dialog, "accept");
        QMetaObject::invokeMethod(dialog, "reject");
    });
    FilePanelRequest request;
    request.directory = QString::fromStdString(dir.path().string());
    request.defaultSuffix = "qvdorvik";
    EXPECT_FALSE(panels.chooseSaveLocation(request));
    EXPECT_TRUE(asked.contains("Day1.qvdorvik")) << asked.toStdString();
}
