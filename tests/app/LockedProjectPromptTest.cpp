#include "app/LockedProjectPrompt.h"
#include "app/views/LockedProjectQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(LockedProjectPrompt, NamesTheProjectTheProcessAndTheMachine) {
    ProjectLockHolder holder;
    holder.pid = 4242;
    holder.host = "studio-2";
    holder.user = "ana";
    const std::filesystem::path file = "/work/Trip %2.qvdorvik";

    const LockedProjectPrompt here = locked_project::prompt(file, {ProjectLockState::otherProcess, holder, false, {}});
    EXPECT_EQ(here, (LockedProjectPrompt{
                        QStringLiteral("This project is open in another instance of Quivane Dorvik."),
                        QStringLiteral("“Trip %2.qvdorvik” is open in Quivane Dorvik process 4242 on this machine, "
                                       "“studio-2” (user “ana”). Changes made in both at once can be lost. Open it "
                                       "anyway?"),
                        QStringLiteral("Open Anyway"), QStringLiteral("Cancel")}));

    holder.user.clear();
    const LockedProjectPrompt there = locked_project::prompt(file, {ProjectLockState::otherMachine, holder, false, {}});
    EXPECT_EQ(there.informativeText,
              QStringLiteral("“Trip %2.qvdorvik” is open in Quivane Dorvik on another machine, “studio-2”, as process "
                             "4242. Whether that process is still running cannot be checked from here. Changes made "
                             "in both at once can be lost. Open it anyway?"));
}

// Enter takes the default button, which must be the safe one: the project is not opened.
TEST(LockedProjectPrompt, EnterCancelsTheQuestion) {
    ProjectLockHolder holder;
    holder.pid = 4242;
    holder.host = "studio-2";
    QString defaultButton;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (box->defaultButton()) defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(locked_project::ask(nullptr, "/work/Trip.qvdorvik", {ProjectLockState::otherProcess, holder, false, {}}));
    EXPECT_EQ(defaultButton, QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace dorvik
