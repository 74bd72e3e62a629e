/*
 * Drives the application's main window through its command bus, menu actions and key events, and
 * checks how a new project is created on disk. The window tests share one fixture, which joins a
 * window to a fake store and to scripted file panels: a test changes the store or posts a command,
 * then reads the current screen, the action states and the calls the store recorded. The creation
 * tests need no window and hand a filled form, the panels and the store straight to the creation
 * function. Panel answers must be queued before the step that asks for them, and asynchronous
 * steps are awaited before their results are read.
 */
#include "FakeShellStore.h"
#include "ScriptedPanels.h"
#include "app/MenuModel.h"
#include "app/ProjectCreation.h"
#include "app/RootRouter.h"
#include "app/TextSizePreset.h"
#include "app/WindowPlacement.h"
#include "app/views/HelpWindow.h"
#include "app/views/MainWindow.h"
#include "app/views/ProjectPlaceholderView.h"
#include "app/views/ProjectSetupView.h"
#include "app/views/WelcomeCardView.h"
#include "platform/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/update/UpdaterController.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/FuseDrive.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QApplication>
#include <QScreen>
#include <QMessageBox>
#include <QTextDocument>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>

using namespace dorvik;
using C = MenuCommand;

namespace {

using test::ScriptedPanels;

// Each project made here has the id "P", so two results count as the same project to code that
// compares ids, whatever their names. The subclip goes on the first clip alone: ("A", 2, true)
// gives C0 with the selected subclip S and C1 with none, while zero clips with true gives no
// subclip at all.
Project sampleProject(const std::string& name, int clips, bool subclipSelect = false) {
    Project p;
    p.id = "P";
    p.name = name;
    for (int i = 0; i < clips; ++i) {
        VideoItem clip;
        clip.id = "C" + std::to_string(i);
        if (subclipSelect && i == 0) {
            Subclip sub;
            sub.id = "S";
            sub.selectedForExport = true;
            clip.subclips.push_back(sub);
        }
        p.videos.push_back(clip);
    }
    return p;
}

// The window is built from the store, updater, settings and panels, so it is declared after them.
// C++ builds members in declaration order and destroys them in reverse, so the window also goes
// before the objects it was given.
struct ShellFixture : ::testing::Test {
    // A tour marked as seen or a text size saved by an earlier run would change what the tests
    // find. The body runs once the members are built, so the keys are gone before the test body
    // starts but not before the window's constructor has run.
    ShellFixture() {
        settings.remove(RootRouter::kHasSeenWelcomeTourKey);
        settings.remove(text_size::kPreferenceKey);
    }
    bool enabled(C c) { return window.action(c)->isEnabled(); }

    test::FakeShellStore store;
    Settings settings;
    HttpClient http;
    UpdaterController updater{http, QVariant(QString()), QUrl(), "0.1.0"};
    ScriptedPanels panels;
    MainWindow window{store, updater, settings, panels};
};

}  // namespace

TEST_F(ShellFixture, RoutesBetweenHomeFormAndProject) {
    window.show();
    EXPECT_EQ(window.currentScreen()->objectName(), "homeView");
    window.commandBus().post(command::kNewProject);
    EXPECT_EQ(window.currentScreen()->objectName(), "projectSetupView");
    // The form is dismissed through the router, without a click in the form, so that the project
    // then opens from outside it.
    window.router().newProjectFormDismissed();
    store.openProject(sampleProject("Beach Day", 3));
    ASSERT_EQ(window.currentScreen()->objectName(), "projectView");
    EXPECT_EQ(window.currentScreen()->findChild<QLabel*>("projectName")->text(), "Beach Day");
    EXPECT_EQ(window.currentScreen()->findChild<QLabel*>("clipCount")->text(), "3 videos");
    // Both commands must be ignored while a project is open. Opening the project directly on the
    // fake adds no entry to its call list, so the empty list below speaks for these two posts.
    window.commandBus().post(command::kNewProject);
    window.commandBus().post(command::kOpenProject);
    EXPECT_EQ(window.currentScreen()->objectName(), "projectView");
    EXPECT_TRUE(store.calls.empty());  // no open panel ran
    window.trigger(C::closeProject);
    EXPECT_EQ(window.currentScreen()->objectName(), "homeView");
}

TEST_F(ShellFixture, TheNewProjectFormTakesTypingAndEnterAtOnce) {
    // The first launch puts up the welcome card, so the tour is marked as seen before show() to
    // leave the keyboard focus to the form.
    settings.setValue(RootRouter::kHasSeenWelcomeTourKey, true);
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() returns null while no widget of the application has the focus,
    // so the window must be active before the focus is examined.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.commandBus().post(command::kNewProject);
    auto* form = qobject_cast<ProjectSetupView*>(window.currentScreen());
    ASSERT_NE(form, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "projectName") << "the name field has the focus without a click";
    QSignalSpy created(form, &ProjectSetupView::createRequested);
    // A key sent to the window handle goes through the window to whatever has the focus, as a real
    // key press does. Enter is therefore tried from the name field itself, first with the field
    // empty and then with a name typed.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(created.count(), 0) << "no name yet";
    QTest::keyClicks(focused, "Beach Day");
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(created.count(), 1);
}

TEST_F(ShellFixture, EditMenuUndoesAndRedoesTheOpenProject) {
    window.show();
    window.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so without this wait the
    // Ctrl+Z below could go unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Help"}));
    EXPECT_FALSE(enabled(C::undo));
    EXPECT_FALSE(enabled(C::redo));

    store.openProject(sampleProject("Beach Day", 1));
    // The counts are undo steps, then redo steps. From (1, 0) undo is enabled and redo is not;
    // after Ctrl+Z the two states swap, as for counts of (0, 1).
    store.setHistory(1, 0);
    EXPECT_TRUE(enabled(C::undo));
    EXPECT_FALSE(enabled(C::redo));
    QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store.calls, std::vector<std::string>{"undo"});
    EXPECT_FALSE(enabled(C::undo));
    EXPECT_TRUE(enabled(C::redo));
    QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"undo", "redo"}));
    // QKeySequence compares keys and not spelling, so "Shift+Ctrl+Z" equals "Ctrl+Shift+Z" here.
    // How the key is written in the menu needs the separate check in the next test.
    EXPECT_EQ(window.action(C::redo)->shortcut(), QKeySequence("Shift+Ctrl+Z"));
}

// A menu draws beside its label the text after a tab in the action's text, else the key in Qt's own order
// ("Ctrl+Shift+Z"): every menu must show the key the way the shortcuts sheet and the guide write it.
TEST_F(ShellFixture, MenusShowTheirKeysAsTheSheetWritesThem) {
    // Follows the menu's own rule for what stands beside a label. A text ending in a tab and
    // "Shift+Ctrl+Z" gives that last part; with no tab, indexOf returns -1 and the action's
    // shortcut is written in Qt's order.
    auto shown = [](const QAction* a) {
        const qsizetype tab = a->text().indexOf(QLatin1Char('\t'));
        return tab >= 0 ? a->text().mid(tab + 1) : a->shortcut().toString(QKeySequence::NativeText);
    };
    for (const MenuGroup& group : menu::state({}).menus)
        for (const auto& item : group.items) {
            // An entry can be empty, with no command behind it, so this is tested before the
            // shortcut is read through it.
            if (!item || item->shortcut.isEmpty()) continue;
            const QAction* a = window.action(item->command);
            EXPECT_EQ(shown(a), item->shortcut) << item->label.toStdString();
            // The label is compared as a prefix because the action's text may go on with a tab and
            // the key.
            EXPECT_TRUE(a->text().startsWith(item->label)) << a->text().toStdString();
        }
    EXPECT_EQ(shown(window.action(C::redo)), "Shift+Ctrl+Z");
    EXPECT_EQ(shown(window.action(C::closeProject)), "Shift+Ctrl+W");
}

TEST_F(ShellFixture, CheckForUpdatesSaysWhyABuildWithoutItsKeyChecksNothing) {
    window.action(C::checkForUpdates)->trigger();
    // The event loop does not run between the trigger and this search, so the box must already be
    // up when trigger() returns. A box that ran its own modal loop would hold the test inside
    // trigger().
    QMessageBox* told = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) told = box;
    ASSERT_NE(told, nullptr) << "a check the user asked for always answers";
    EXPECT_EQ(told->windowTitle(), "Check for Updates");
    EXPECT_TRUE(told->text().startsWith("Updates are not configured in this build")) << told->text().toStdString();
    // The box is a top-level widget, so one left open could be found by a later search of the
    // top-level widgets.
    told->close();
}

TEST_F(ShellFixture, TheWindowOpensWhereItWasLeftAtTheLastQuit) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Offsets are taken from the available area's corner, because that area need not begin at (0,
    // 0): a panel or another screen can shift it.
    const QRect left(screen.topLeft() + QPoint(20, 30), QSize(1200, 760));
    window_placement::save(settings, {left, false});
    window.showAtSavedPlacement();
    EXPECT_EQ(window.geometry(), left);

    // The new frame differs from the saved one in both position and size, so the load below cannot
    // pass on the values stored at the start.
    window.setGeometry(QRect(screen.topLeft() + QPoint(40, 10), QSize(1300, 800)));
    QSignalSpy quit(&window, &MainWindow::quitApproved);
    window.trigger(C::quit);
    // Approval may come after trigger() has returned, so the event loop runs until the signal
    // arrives. The placement is read after that, once the quit has gone through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }));
    EXPECT_EQ(window_placement::load(settings),
              (WindowPlacement{QRect(screen.topLeft() + QPoint(40, 10), QSize(1300, 800)), false}));
    // The fixture's constructor does not clear these two keys, so the test removes what it saved
    // before another window can start from it.
    settings.remove(window_placement::kFrameKey);
    settings.remove(window_placement::kMaximizedKey);
}

TEST_F(ShellFixture, OpenProjectShowsTheProjectWindowTheApplicationBuilds) {
    int built = 0;
    // Set after the window is built and before a project opens. The page's object name differs
    // from "projectView", the screen shown when no builder is set, so the checks can tell which of
    // the two came up.
    window.makeProjectWorkspace = [&built](TextScaler*) -> QWidget* {
        ++built;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("projectWindow"));
        return page;
    };
    window.show();
    store.openProject(sampleProject("Beach Day", 3));
    EXPECT_EQ(window.currentScreen()->objectName(), "projectWindow");
    // A QPointer turns null when its widget is deleted. With a raw pointer, a new page allocated
    // at the old page's address would look like the same widget in the comparison below.
    QPointer<QWidget> first = window.currentScreen();
    store.openProject(sampleProject("Beach Day", 4));
    EXPECT_EQ(built, 1) << "the open project keeps its window";
    // Another project in its place (its own id or the same one from another file) gets a window of its own.
    Project other = sampleProject("Other", 2);
    other.id = "Q";
    store.openAnother(other);
    EXPECT_EQ(built, 2);
    EXPECT_NE(window.currentScreen(), first.data());
    EXPECT_EQ(window.currentScreen()->objectName(), "projectWindow");
    // This project has the id "P" again, like the first one, yet a third page is built: the first
    // page is not brought back for a project with the same id.
    store.openAnother(sampleProject("Beach Day", 3));
    EXPECT_EQ(built, 3);
    window.trigger(C::closeProject);
    EXPECT_EQ(window.currentScreen()->objectName(), "homeView");
}

TEST_F(ShellFixture, MenuEnablementFollowsTheProject) {
    for (C c : {C::newProject, C::openProject, C::openRecent, C::importFromSello}) EXPECT_TRUE(enabled(c));
    for (C c : {C::saveProject, C::closeProject, C::importFootage, C::export_, C::selectsHandoff})
        EXPECT_FALSE(enabled(c));
    EXPECT_EQ(window.action(C::selectsHandoff)->toolTip(), "Mark clips with the S flag in Review first");
    EXPECT_EQ(window.action(C::newProject)->shortcut(), QKeySequence("Ctrl+N"));
    // Two clips without a selected subclip are not enough for the selects handoff, so it stays
    // disabled even with a project open.
    store.openProject(sampleProject("A", 2));
    for (C c : {C::newProject, C::openProject, C::openRecent, C::importFromSello}) EXPECT_FALSE(enabled(c));
    EXPECT_FALSE(enabled(C::selectsHandoff));
    // The same project arrives again, now with subclip S selected, so enablement must be worked
    // out afresh when the content changes and not just when a project opens or closes.
    store.openProject(sampleProject("A", 2, true));
    EXPECT_TRUE(enabled(C::selectsHandoff));
}

TEST_F(ShellFixture, SelloImportStartsFromTheMenuAndTheHomeButtonWithoutAProject) {
    window.show();
    // The first answer is the file to import and the second the place to save. The second has no
    // extension, and the path that reaches the store has ".qvdorvik" added: "/c/Day1/Day1" becomes
    // "/c/Day1/Day1.qvdorvik".
    panels.answers = {std::filesystem::path("/c/Day1/triage.qvsello.json"), std::filesystem::path("/c/Day1/Day1")};
    window.commandBus().post(command::kImportSelloSelects);
    EXPECT_EQ(store.calls, std::vector<std::string>{"sello /c/Day1/triage.qvsello.json /c/Day1/Day1.qvdorvik"});
    ASSERT_EQ(panels.seen.size(), 2u);
    EXPECT_EQ(panels.seen[1].title, "Save Quivane Dorvik Project");

    auto* home = window.currentScreen()->findChild<QPushButton*>("importSello");
    ASSERT_NE(home, nullptr);
    home->click();  // both panels cancelled
    // The scripted answers are used up, so the click's first panel counts as cancelled and the
    // import ends there. The count therefore stands at 3 and not 4, since no save panel follows.
    EXPECT_EQ(panels.asked, 3);
    EXPECT_EQ(store.calls.size(), 1u);

    store.openProject(sampleProject("A", 1));
    // With a project open the import must stop before any panel is asked, so the count stays at 3.
    window.commandBus().post(command::kImportSelloSelects);
    EXPECT_EQ(panels.asked, 3);
}

TEST_F(ShellFixture, OpenRecentListsAndOpensEntries) {
    QMenu* recent = window.openRecentMenu();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), "No recent projects");
    EXPECT_FALSE(recent->actions()[0]->isEnabled());
    // The entries have the same name but different folders, so the check below passes only if the
    // item opens its own path and not the first match by name.
    store.recent = {{"1", "Shoot", "/a/Shoot.qvdorvik", QDateTime::currentDateTimeUtc(), 2},
                    {"2", "Shoot", "/b/Shoot.qvdorvik", QDateTime::currentDateTimeUtc(), 0}};
    // The refresh is asynchronous and replaces the "No recent projects" item. The menu object
    // stays the same, but its list of actions must be read again afterwards.
    test::await(window.refreshRecentProjects());
    ASSERT_EQ(recent->actions().size(), 2);
    recent->actions()[1]->trigger();
    EXPECT_EQ(store.calls, std::vector<std::string>{"open /b/Shoot.qvdorvik"});
}

TEST_F(ShellFixture, ErrorAlertShowsAndClearsTheStoreError) {
    window.show();
    // The path holds characters that Markdown would take as emphasis, next to a real code span in
    // backticks. Just the span may be converted; the underscores and asterisks must reach the user
    // unchanged.
    store.fail("Open failed: /my_*draft*/x.qvdorvik is not a valid `.qvdorvik` JSON document.");
    auto* alert = window.findChild<QMessageBox*>("projectErrorAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Project error");
    // The code span reads in the fixed-pitch face without its backticks; the path stays as written.
    EXPECT_EQ(alert->textFormat(), Qt::RichText);
    EXPECT_TRUE(alert->text().contains("<code>.qvdorvik</code>"));
    // Rendering the HTML back to plain text compares what the user reads, however the message was
    // escaped or tagged.
    QTextDocument shown;
    shown.setHtml(alert->text());
    EXPECT_EQ(shown.toPlainText(), "Open failed: /my_*draft*/x.qvdorvik is not a valid .qvdorvik JSON document.");
    // Closing the alert must also clear the error in the store, which would otherwise go on
    // holding a message already read.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(store.error.has_value());
    EXPECT_EQ(window.currentScreen()->objectName(), "homeView");
}

TEST_F(ShellFixture, TextSizeCommandsStepTheScale) {
    // The scale starts at 1.12, which is also the actual size, so that command is disabled. One
    // step up gives 1.28, the top, and two steps down go from 1.28 through 1.12 to 1.0.
    EXPECT_DOUBLE_EQ(window.textScale(), 1.12);
    EXPECT_FALSE(enabled(C::actualSize));
    window.trigger(C::largerText);
    EXPECT_DOUBLE_EQ(window.textScale(), 1.28);
    EXPECT_FALSE(enabled(C::largerText));
    window.trigger(C::smallerText);
    window.trigger(C::smallerText);
    EXPECT_DOUBLE_EQ(window.textScale(), 1.0);
    EXPECT_EQ(text_size::storedRaw(settings), "small");
    window.trigger(C::actualSize);
    EXPECT_DOUBLE_EQ(window.textScale(), 1.12);
}

// While the project's open, save or close waits for its turn the window says whom for, in a line that follows the text
// size and wraps; the line goes once the wait is over.
TEST_F(ShellFixture, AWaitForTheProjectsTurnIsToldInTheStatusLine) {
    window.show();
    // Looked up with findChild because QMainWindow::statusBar() creates a status bar when there is
    // none, which would defeat this check. Further down the line exists, so statusBar() can be
    // used.
    EXPECT_EQ(window.findChild<QStatusBar*>(), nullptr) << "no status line before any wait";
    const QString waiting = QStringLiteral(
        "Waiting for Quivane Dorvik on “edit-bay-3” (user “ana”) to finish with “Shoot.qvdorvik”. If it stopped while "
        "it held the project, the project is free again within 2 minutes.");
    store.waitFor(waiting);
    auto* line = window.findChild<QLabel*>(QStringLiteral("turnWait"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), waiting);
    EXPECT_TRUE(line->wordWrap());
    EXPECT_TRUE(window.statusBar()->isVisible());
    const qreal before = line->font().pointSizeF();
    window.trigger(C::largerText);
    EXPECT_GT(line->font().pointSizeF(), before);
    // An empty value ends the wait. The bar is then hidden rather than expected to be gone, so
    // calling statusBar() here is harmless to the check.
    store.waitFor(std::nullopt);
    EXPECT_FALSE(window.statusBar()->isVisible());
}

TEST_F(ShellFixture, WelcomeCardOnFirstLaunchAndHelpWindowOnce) {
    window.show();
    ASSERT_NE(window.welcomeCard(), nullptr);
    window.welcomeCard()->findChild<QPushButton*>("welcomeSkip")->click();
    EXPECT_TRUE(settings.value(RootRouter::kHasSeenWelcomeTourKey).toBool());
    window.trigger(C::userGuide);
    HelpWindow* help = window.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Quivane Dorvik Help");
    // Asking for the guide again must reuse the open window, so the pointer is compared and not
    // just the title.
    window.trigger(C::userGuide);
    EXPECT_EQ(window.helpWindow(), help);
}

TEST_F(ShellFixture, FirstHomeScreenOffersTheSampleSetAfterConstruction) {
    window.hasBundledSample = [] { return true; };  // as the application wires it, after construction
    window.show();
    ASSERT_EQ(window.currentScreen()->objectName(), "homeView");
    // isVisible() is true only when every ancestor is visible too, so the window must be shown
    // before the button is checked.
    EXPECT_TRUE(window.currentScreen()->findChild<QPushButton*>("openSample")->isVisible());
}

TEST_F(ShellFixture, WelcomeCardDropsItsStartButtonsWhenAProjectOpensBeneathIt) {
    window.show();
    WelcomeCardView* card = window.welcomeCard();
    ASSERT_NE(card, nullptr);
    QPushButton* create = card->findChild<QPushButton*>("welcomeNewProject");
    EXPECT_TRUE(create->isVisible());
    store.openProject(sampleProject("Beach Day", 1));
    // The button is hidden and not deleted while the card stays up, which is why the pointer taken
    // earlier is read again here.
    EXPECT_FALSE(create->isVisible());
    card->findChild<QPushButton*>("welcomeSkip")->click();
    window.trigger(C::closeProject);
    EXPECT_EQ(window.currentScreen()->objectName(), "homeView");
}

TEST_F(ShellFixture, DeferredUpdateCheckUsesAPreciseTwoSecondTimer) {
    window.show();
    // Qt allows a coarse timer 5% of its interval, so 2000 ms could end after 1900 ms; the precise
    // type rules that out.
    const QTimer& timer = window.updateCheckTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 2000);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);  // a coarse timer fires up to 5% early
    // The window follows the application's palette rather than setting its own.
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetPalette));
}

TEST_F(ShellFixture, HelpKeyOpensTheGuideToo) {
    EXPECT_TRUE(window.action(C::userGuide)->shortcuts().contains(QKeySequence(Qt::Key_F1)));
    EXPECT_TRUE(window.action(C::userGuide)->shortcuts().contains(QKeySequence("Ctrl+?")));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // With no help window before the key press, the one found afterwards must come from F1.
    ASSERT_EQ(window.helpWindow(), nullptr);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_NE(window.helpWindow(), nullptr);
}

TEST_F(ShellFixture, QuitSavesFirstAndAsksAfterAFailedSave) {
    window.show();
    store.openProject(sampleProject("A", 1));
    store.dirty = true;
    EXPECT_TRUE(test::await(window.requestQuit()));
    EXPECT_EQ(store.calls, std::vector<std::string>{"flushAndSave"});

    // The first window has already had its quit approved, so the failing save is tried on a second
    // window over the same store.
    MainWindow second(store, updater, settings, panels);
    second.show();
    // Set again so that there is something to save whatever state the first save left behind.
    store.dirty = true;
    store.failSave = true;
    QString shown;
    bool answer = false;
    // The callback captures the answer by reference, so changing the variable later changes the
    // reply without setting a new callback. False keeps the application open after the failed
    // save; true lets it quit with the changes unsaved.
    second.confirmQuitAfterFailure = [&](const QString& m) {
        shown = m;
        return answer;
    };
    EXPECT_FALSE(test::await(second.requestQuit()));
    EXPECT_TRUE(shown.startsWith("Save failed: Failed to write /p/x.qvdorvik"));
    answer = true;
    EXPECT_TRUE(test::await(second.requestQuit()));
}

// Unsaved changes alone do not cause a save: with a window that was never shown, the quit is
// approved and the store is left untouched.
TEST_F(ShellFixture, QuitBeforeTheWindowIsShownDoesNotSave) {
    store.dirty = true;
    EXPECT_TRUE(test::await(window.requestQuit()));
    EXPECT_TRUE(store.calls.empty());
}

TEST(ProjectCreation, WritesTheFirstRecordInsideANewFolder) {
    test::FakeShellStore store;
    ScriptedPanels panels;
    test::TempDir dir;
    NewProjectForm form;
    // Names are trimmed at both ends, so " Summer Shoot " becomes "Summer Shoot" in the record and
    // in the file name. The location is nothing but spaces and counts as not given.
    form.projectName = " Summer Shoot ";
    form.clientOrSeries = "  Acme ";
    form.location = "   ";
    // The folder chosen in the panel differs from the project's name, which shows that the folder
    // takes its name from the panel and the file takes its name from the form.
    panels.answers = {dir / "Renamed"};
    std::vector<bool> busy;
    const bool created =
        test::await(project_creation::createProject(form, panels, store, [&](bool b) { busy.push_back(b); }));
    ASSERT_TRUE(created);
    // The callback must come in a pair, true then false, so that a busy display is switched off
    // again once creation ends.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Renamed"));
    EXPECT_EQ(store.calls, std::vector<std::string>{"create " + (dir / "Renamed" / "Summer Shoot.qvdorvik").string()});
    EXPECT_TRUE(store.pendingImport);
    ASSERT_TRUE(store.created.has_value());
    const std::string json = encodeProjectJson(*store.created);
    for (const char* present : {"\"schemaVersion\": 10", "\"name\": \"Summer Shoot\"", "\"projectName\": \"Summer Shoot\"",
                                "\"clientOrSeries\": \"Acme\"", "\"rootFolders\": []", "\"videos\": []",
                                "\"exportBatches\": []", "\"derivatives\": []"})
        EXPECT_NE(json.find(present), std::string::npos) << present << "\n" << json;
    // Optional fields with no value must be left out of the JSON altogether, not written as null
    // or as an empty text, so the search is for the bare key.
    for (const char* absent : {"shootDate", "location", "notes", "logFormatBackfillCompleted"})
        EXPECT_EQ(json.find(absent), std::string::npos) << absent;
    EXPECT_EQ(store.created->createdAt, store.created->updatedAt);
    EXPECT_EQ(store.created->id.size(), 36u);
    EXPECT_EQ(store.created->filePath, (dir / "Renamed" / "Summer Shoot.qvdorvik").string());
}

TEST(ProjectCreation, AnExistingProjectInTheChosenFolderIsReplacedOnlyWhenConfirmed) {
    test::FakeShellStore store;
    ScriptedPanels panels;
    test::TempDir dir;
    NewProjectForm form;
    form.projectName = "Shoot";
    std::filesystem::create_directories(dir / "Folder");
    // The content is not a valid project, which does not matter here: the file's presence is
    // enough to bring up the question.
    test::writeFile(dir / "Folder" / "Shoot.qvdorvik", "someone's project");
    int busyCalls = 0;
    auto busy = [&](bool) { ++busyCalls; };
    panels.answers = {dir / "Folder"};
    EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, busy)));
    // The question names the project file inside the chosen folder, not the folder, which existed
    // beforehand and is no conflict in itself. It comes before the busy callback, so a refusal
    // leaves that count at 0.
    EXPECT_EQ(panels.replaceAsked, std::vector<std::filesystem::path>{dir / "Folder" / "Shoot.qvdorvik"});
    EXPECT_EQ(busyCalls, 0);
    EXPECT_TRUE(store.calls.empty());

    panels.replaceAnswer = true;
    // The first attempt used up its answer, so the panel needs a new one for the second.
    panels.answers = {dir / "Folder"};
    EXPECT_TRUE(test::await(project_creation::createProject(form, panels, store, busy)));
    EXPECT_EQ(store.calls, std::vector<std::string>{"create " + (dir / "Folder" / "Shoot.qvdorvik").string()});
}

TEST(ProjectCreation, CancelAndFailuresLeaveNoProject) {
    test::FakeShellStore store;
    ScriptedPanels panels;
    test::TempDir dir;
    NewProjectForm form;
    form.projectName = "Shoot";
    // An empty answer stands for a cancelled panel, which ends creation before the busy callback
    // and the store are reached.
    panels.answers = {std::nullopt};
    int busyCalls = 0;
    auto busy = [&](bool) { ++busyCalls; };
    EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, busy)));
    EXPECT_EQ(busyCalls, 0);
    EXPECT_TRUE(store.calls.empty());

    // A plain file stands where the project folder should go, so making the folder fails and the
    // store is never asked to create anything.
    test::writeFile(dir / "blocker", "a file in the way");
    panels.answers = {dir / "blocker"};
    EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, busy)));
    EXPECT_TRUE(store.error->startsWith("Create failed: The folder "));
    EXPECT_TRUE(store.calls.empty());
    EXPECT_FALSE(store.pendingImport);

    // Without a project folder the panel's answer is the project file itself, and the store gets
    // that path unchanged. The call is recorded although it fails, so the pending import and the
    // open project are checked separately.
    form.createProjectFolder = false;
    store.failCreate = true;
    panels.answers = {dir / "x.qvdorvik"};
    EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, busy)));
    EXPECT_EQ(store.calls, std::vector<std::string>{"create " + (dir / "x.qvdorvik").string()});
    EXPECT_FALSE(store.pendingImport);
    EXPECT_EQ(store.project(), nullptr);
}

// A creation that fails takes back the folders it made, and only those: a folder that was there stays.
TEST(ProjectCreation, AFailedCreationLeavesNoFolderItMade) {
    test::FakeShellStore store;
    ScriptedPanels panels;
    test::TempDir dir;
    NewProjectForm form;
    form.projectName = "Shoot";
    store.failCreate = true;
    std::filesystem::create_directories(dir / "Projects");
    test::writeFile(dir / "Projects" / "Old" / "notes.txt", "the user's");
    // The first choice needs two new folders, "2025" and "Shoot" inside it, and both must go
    // again. The second is a folder that already holds a user's file, so neither the folder nor
    // the file may be touched.
    for (const std::filesystem::path& chosen : {dir / "Projects" / "2025" / "Shoot", dir / "Projects" / "Old"}) {
        SCOPED_TRACE(chosen);
        panels.answers = {chosen};
        EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, [](bool) {})));
        EXPECT_TRUE(store.error->startsWith("Create failed: Failed to write "));
    }
    // Checking the outer folder is enough, since "Shoot" cannot exist without it.
    EXPECT_FALSE(std::filesystem::exists(dir / "Projects" / "2025"));
    EXPECT_EQ(test::readFile(dir / "Projects" / "Old" / "notes.txt"), "the user's");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Projects"));
}

// A folder name the drive cannot hold is refused before anything is written, naming the character and the drive.
TEST(DrivesOnFuse, AProjectFolderNameTheDriveRefusesIsReportedUpFront) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, test::FuseDrive::Format::exFAT);
    test::FakeShellStore store;
    ScriptedPanels panels;
    NewProjectForm form;
    // The name is acceptable as a project name; it is exFAT that forbids the question mark in file
    // names.
    form.projectName = "What?";
    panels.answers = {*drive / "Shoots" / "What?"};
    EXPECT_FALSE(test::await(project_creation::createProject(form, panels, store, [](bool) {})));
    EXPECT_EQ(store.error->toStdString(),
              "Create failed: The folder " + (*drive / "Shoots" / "What?").string() + " could not be created: the "
              "drive at " + drive->path().string() + " does not accept the character \u201C?\u201D in file names.");
    EXPECT_TRUE(store.calls.empty());
    // The parent "Shoots" did not exist either, so an empty drive shows that the refusal came
    // before even the parent folder was made.
    EXPECT_TRUE(std::filesystem::is_empty(drive->path()));
}
