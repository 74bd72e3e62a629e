/*
 * Checks the question put to a user whose project is already open elsewhere, first as text and
 * then as a live dialog. The text tests hand made-up lock findings to locked_project::prompt and
 * compare the wording for one holder, for two, and for more than the question will name. The last
 * test runs locked_project::ask, which blocks until it is answered, so the key press has to be
 * queued before the call. No lock or project file is created: the paths serve only as names to
 * show.
 */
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
    // The "%2" in the name looks like a QString::arg placeholder. It must come out unchanged,
    // which it would not if the name were filled in before a later argument.
    const std::filesystem::path file = "/work/Trip %2.qvdorvik";

    const LockedProjectPrompt here = locked_project::prompt(file, {ProjectLockState::otherProcess, holder, false, {}});
    EXPECT_EQ(here, (LockedProjectPrompt{
                        QStringLiteral("This project is open in another instance of Quivane Dorvik."),
                        QStringLiteral("“Trip %2.qvdorvik” is open in Quivane Dorvik process 4242 on this machine, "
                                       "“studio-2” (user “ana”). Changes made in both at once can be lost. Open it "
                                       "anyway?"),
                        QStringLiteral("Open Anyway"), QStringLiteral("Cancel")}));

    // Without a user name the whole "(user …)" part has to go, not just the name inside it.
    holder.user.clear();
    const LockedProjectPrompt there = locked_project::prompt(file, {ProjectLockState::otherMachine, holder, false, {}});
    EXPECT_EQ(there.informativeText,
              QStringLiteral("“Trip %2.qvdorvik” is open in Quivane Dorvik on another machine, “studio-2”, as process "
                             "4242. Whether that process is still running cannot be checked from here. Changes made "
                             "in both at once can be lost. Open it anyway?"));
}

// With several instances held elsewhere the question names each one its answer covers, up to a number anyone reads;
// the rest are asked about in turn.
TEST(LockedProjectPrompt, NamesEveryInstanceItsAnswerCovers) {
    const auto record = [](std::int64_t pid, std::string host, std::string user, ProjectLockState state) {
        ProjectLockHolder holder;
        holder.pid = pid;
        holder.host = std::move(host);
        holder.user = std::move(user);
        return ProjectLockRecord{holder, state};
    };
    // With unanswered records present the text is built from them, in their given order: process
    // 12 comes before 7 although the holder set below is 7. One record on another machine is
    // enough to bring in the sentence about what cannot be checked.
    ProjectLockInspection found{ProjectLockState::otherMachine, std::nullopt, true, {}};
    found.unanswered = {record(12, "studio-2", "ana", ProjectLockState::otherProcess),
                        record(7, "edit-bay-3", "", ProjectLockState::otherMachine)};
    found.holder = found.unanswered[1].holder;
    const LockedProjectPrompt two = locked_project::prompt("/work/Trip.qvdorvik", found);
    EXPECT_EQ(two.messageText, QStringLiteral("This project is open in 2 other instances of Quivane Dorvik."));
    EXPECT_EQ(
        two.informativeText,
        QStringLiteral("“Trip.qvdorvik” is open in Quivane Dorvik as process 12 on this machine, “studio-2” (user "
                       "“ana”) and as process 7 on another machine, “edit-bay-3”. Whether a process on another "
                       "machine is still running cannot be checked from here. Changes made in several instances "
                       "at once can be lost. Open it anyway?"));

    // Two of this machine: nothing to say about what cannot be checked.
    found.unanswered[1].state = ProjectLockState::otherProcess;
    // The record's state alone decides between "this machine" and "another machine": "edit-bay-3"
    // keeps its host name and still reads as this one.
    EXPECT_EQ(
        locked_project::prompt("/work/Trip.qvdorvik", found).informativeText,
        QStringLiteral("“Trip.qvdorvik” is open in Quivane Dorvik as process 12 on this machine, “studio-2” (user "
                       "“ana”) and as process 7 on this machine, “edit-bay-3”. Changes made in several instances "
                       "at once can be lost. Open it anyway?"));

    // Ten records against a limit of eight. The headline must give the eight that are named, not
    // the ten found, because the answer covers only those.
    found.unanswered.clear();
    for (int i = 1; i <= 10; ++i)
        found.unanswered.push_back(record(i, "bay-" + std::to_string(i), "", ProjectLockState::otherMachine));
    const LockedProjectPrompt many = locked_project::prompt("/work/Trip.qvdorvik", found);
    EXPECT_EQ(many.messageText, QStringLiteral("This project is open in 8 other instances of Quivane Dorvik."));
    // In a long list semicolons part the entries, where two were joined by a plain "and".
    EXPECT_NE(
        many.informativeText.indexOf(QStringLiteral("“bay-1”; as process 2 on another machine, “bay-2”; as process 3 "
                                                    "on another machine, “bay-3”;")),
        -1)
        << many.informativeText.toStdString();
    // The eighth entry closes the list with "; and" before it and a full stop after it, so nothing
    // hints at further ones.
    EXPECT_NE(many.informativeText.indexOf(QStringLiteral("as process 7 on another machine, “bay-7”; and as process 8 "
                                                          "on another machine, “bay-8”.")),
              -1)
        << many.informativeText.toStdString();
    EXPECT_EQ(many.informativeText.indexOf(QStringLiteral("bay-9")), -1);
}

// Enter takes the default button, which must be the safe one: the project is not opened.
TEST(LockedProjectPrompt, EnterCancelsTheQuestion) {
    ProjectLockHolder holder;
    holder.pid = 4242;
    holder.host = "studio-2";
    QString defaultButton;
    // A zero timer fires once an event loop runs, and here that is the dialog's own loop inside
    // ask. The locals captured by reference are still alive then, as ask has not returned.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The label is copied out while the box exists, to be compared after ask has returned.
        if (box->defaultButton()) defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // False means the project is not to be opened.
    EXPECT_FALSE(locked_project::ask(nullptr, "/work/Trip.qvdorvik", {ProjectLockState::otherProcess, holder, false, {}}));
    // Checked apart from the answer, since a false result alone would not show which button Enter
    // had pressed.
    EXPECT_EQ(defaultButton, QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace dorvik
