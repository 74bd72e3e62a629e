/*
 * Checks the shell's decisions without showing a window. Commands posted on a bus go to a router
 * that picks the screen or emits a request signal, and a form turns typed text into project
 * details and a file location. The open flow is driven by scripted panels, and the quit guard by
 * hooks whose results the test sets. The last test pins fixed tables and short texts. The router
 * tests share stored settings, so leftovers from one test could change the next.
 */
#include "app/CommandBus.h"
#include "app/HomeTexts.h"
#include "app/NewProjectForm.h"
#include "app/OpenProjectFlow.h"
#include "app/QuitGuard.h"
#include "app/RootRouter.h"
#include "workspace/ShortcutSheet.h"
#include "app/TabTip.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"
#include "support/Await.h"

#include "ScriptedPanels.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <deque>

using namespace dorvik;
using Screen = RootRouter::Screen;

namespace {
// The router is declared last because it takes the bus and the settings, and members are built in
// declaration order. The keys are removed in the constructor body, after the router exists, so
// this gives a fresh start only while the router reads them later, as in firstShown.
struct RouterFixture : ::testing::Test {
    RouterFixture() {
        settings.remove(RootRouter::kHasSeenWelcomeTourKey);
        settings.remove(AppPreferences::kSeenTabTipsKey);
    }
    CommandBus bus;
    Settings settings;
    RootRouter router{bus, settings};
};
}  // namespace

// Three commands are posted with a project open and then with none, so the same spies show both
// the block and its end.
TEST_F(RouterFixture, RoutesAndGuardsCommandsWhileAProjectIsOpen) {
    EXPECT_EQ(router.screen(), Screen::home);
    bus.post(command::kNewProject);
    EXPECT_EQ(router.screen(), Screen::newProject);
    router.newProjectFormDismissed();
    EXPECT_EQ(router.screen(), Screen::home);

    QSignalSpy openPanel(&router, &RootRouter::openProjectPanelRequested);
    QSignalSpy sello(&router, &RootRouter::importSelloPanelRequested);
    router.setProjectOpen(true);
    EXPECT_EQ(router.screen(), Screen::workspace);
    // New Project has no signal to count here. Had it set the form flag behind the workspace, the
    // form would appear once the project closes, which the home check below rules out.
    bus.post(command::kNewProject);
    bus.post(command::kOpenProject);
    bus.post(command::kImportSelloSelects);
    EXPECT_EQ(openPanel.count(), 0);
    EXPECT_EQ(sello.count(), 0);
    router.setProjectOpen(false);
    EXPECT_EQ(router.screen(), Screen::home);  // creating then closing does not bring the form back
    // With no project open the same two commands each emit once, so the zeros above came from the
    // guard and not from a missing connection.
    bus.post(command::kOpenProject);
    bus.post(command::kImportSelloSelects);
    EXPECT_EQ(openPanel.count(), 1);
    EXPECT_EQ(sello.count(), 1);
}

// The form flag is already set when the project opens, so this pins the precedence: an open
// project decides the screen before the flag is looked at.
TEST_F(RouterFixture, OpenProjectWinsOverTheForm) {
    router.requestNewProject();
    router.setProjectOpen(true);
    EXPECT_EQ(router.screen(), Screen::workspace);
}

TEST_F(RouterFixture, WelcomeNewProjectWhileAProjectIsOpenLeavesTheFormFlagOff) {
    router.firstShown();
    router.setProjectOpen(true);  // opened beneath the card
    EXPECT_FALSE(router.welcomeShowsStartButtons());
    // Called directly although the start buttons are hidden: the router itself must refuse, or the
    // flag would show the form as soon as the project closes.
    router.welcomeNewProject();
    EXPECT_FALSE(router.isCreatingProject());
    router.setProjectOpen(false);
    EXPECT_EQ(router.screen(), Screen::home);
}

TEST_F(RouterFixture, WelcomeCardShowOnceRule) {
    router.firstShown();
    EXPECT_TRUE(router.showWelcomeCard());
    // Choosing New Project does three things at once: it hides the card, opens the form and stores
    // that the tour was seen.
    router.welcomeNewProject();
    EXPECT_FALSE(router.showWelcomeCard());
    EXPECT_EQ(router.screen(), Screen::newProject);
    EXPECT_TRUE(settings.value(RootRouter::kHasSeenWelcomeTourKey).toBool());

    // A second router over the same settings plays the next launch. It has its own bus, so the
    // commands posted on it don't reach the first router.
    CommandBus bus2;
    RootRouter next(bus2, settings);
    next.firstShown();
    EXPECT_FALSE(next.showWelcomeCard());
    // The tour on request shows it with a project open, without start buttons, preference untouched.
    next.setProjectOpen(true);
    bus2.post(command::kShowWelcomeTour);
    EXPECT_TRUE(next.showWelcomeCard());
    EXPECT_FALSE(next.welcomeShowsStartButtons());
    QSignalSpy sample(&next, &RootRouter::openSampleRequested);
    // Unlike New Project, the sample request still goes out while a project is open.
    next.welcomeOpenSample();
    EXPECT_EQ(sample.count(), 1);
}

// Showing the card stores nothing by itself. Only acting on it does, so a second router that finds
// no stored key shows it again.
TEST_F(RouterFixture, UntouchedCardShowsAgainAndResetTipsRemovesTheList) {
    router.firstShown();
    CommandBus bus2;
    RootRouter next(bus2, settings);
    next.firstShown();
    EXPECT_TRUE(next.showWelcomeCard());

    bus.post(command::kResetTips);  // no stored tips: a no-op
    settings.setValue(AppPreferences::kSeenTabTipsKey, QStringList{"review"});
    bus.post(command::kResetTips);
    EXPECT_FALSE(settings.contains(AppPreferences::kSeenTabTipsKey));
    EXPECT_EQ(RootRouter::errorAlertMessage(std::nullopt), "Unknown error.");
}

// A new form has an empty name: it can't create, and its preview falls back to the name MyProject.
TEST(NewProjectForm, NameRulesAndPreview) {
    NewProjectForm form;
    EXPECT_FALSE(form.canCreate());
    EXPECT_EQ(form.layoutPreview(),
              "<parent>/MyProject/\n  MyProject.qvdorvik\n  .qvdorvik-cache/   (created lazily)\n"
              "  selects/          (created on first export)");
    // The rules apply to the trimmed name: " .hidden" fails because a dot comes first once the
    // space is gone, and a name of only whitespace counts as empty. A colon, an accented letter
    // and a final dot are accepted.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"  Summer Shoot  ", true}, {" \n\t ", false}, {"a/b", false}, {" .hidden", false},
                 {"Day 1: Café", true},      {"x.", true}};
    for (const auto& c : cases) {
        form.projectName = QString::fromUtf8(c.name);
        EXPECT_EQ(form.canCreate(), c.ok) << c.name;
    }
    form.projectName = "  Summer Shoot ";
    EXPECT_EQ(form.previewName(), "Summer Shoot");
    form.createProjectFolder = false;
    EXPECT_EQ(form.layoutPreview(), "<parent>/Summer Shoot.qvdorvik");
    // The name is still valid here, so the refusal comes from isCreating alone, which blocks a
    // second create while one is running.
    form.isCreating = true;
    EXPECT_FALSE(form.canCreate());
}

TEST(NewProjectForm, DetailsAreTrimmedAndTheShootDateIsTheUtcDate) {
    // 23:30 at UTC-5 on 14 March is already 15 March in UTC.
    const QDateTime evening(QDate(2025, 3, 14), QTime(23, 30), QTimeZone(-5 * 3600));
    NewProjectForm form(evening);
    form.projectName = " Beach Day ";
    form.clientOrSeries = "  Acme  ";
    form.location = "   ";
    form.notes = "  line one\nline two \n";
    // Outer whitespace goes but the line break inside the notes stays. A field with only spaces
    // becomes no value rather than an empty string, and the date is left out until
    // includeShootDate is set.
    NewProjectDetails d = form.details();
    EXPECT_EQ(d.name, "Beach Day");
    EXPECT_FALSE(d.shootDate.has_value());
    EXPECT_EQ(d.clientOrSeries, "Acme");
    EXPECT_FALSE(d.location.has_value());
    EXPECT_EQ(d.notes, "line one\nline two");
    form.includeShootDate = true;
    EXPECT_EQ(form.details().shootDate, "2025-03-15");

    // With a project folder, the chosen path is that folder and the file inside keeps the form's
    // name, even if the folder was renamed in the panel. Without one, the chosen path is the file
    // itself.
    EXPECT_EQ(NewProjectForm::projectFileLocation("/p/Renamed", true, "Beach Day"), "/p/Renamed/Beach Day.qvdorvik");
    EXPECT_EQ(NewProjectForm::projectFileLocation("/p/x.qvdorvik", false, "Beach Day"), "/p/x.qvdorvik");
}

TEST(OpenProjectFlow, RoutesByExtension) {
    std::vector<std::string> calls;
    ProjectOpenActions actions{[&](const auto& p) { calls.push_back("open " + p.string()); },
                               [&](const auto& l, const auto& d) { calls.push_back("import " + l.string() + " " + d.string()); }};
    test::ScriptedPanels panels;
    // Seven answers serve five calls. The first two calls take one each, the third takes the
    // .QUIVANE file and its save location, the fourth takes a .quivane file and a cancelled save,
    // and the fifth a cancelled open. That makes seen[3] the save request of the third call.
    panels.answers = {std::filesystem::path("/f/a.qvdorvik"), std::filesystem::path("/f/clip.mov"),
                      std::filesystem::path("/f/Shoot.QUIVANE"), std::filesystem::path("/out/Shoot"),
                      std::filesystem::path("/f/Shoot.quivane"), std::nullopt, std::nullopt};
    for (int i = 0; i < 4; ++i) open_flow::openProjectWithPanel(panels, actions);
    open_flow::openProjectWithPanel(panels, actions);  // cancelled open panel
    EXPECT_EQ(calls, (std::vector<std::string>{"open /f/a.qvdorvik", "open /f/clip.mov",
                                               "import /f/Shoot.QUIVANE /out/Shoot.qvdorvik"}));
    EXPECT_EQ(panels.seen[3].message,
              "Importing Shoot.QUIVANE — choose a location for the new .qvdorvik project. The original .quivane file "
              "is not modified.");
    EXPECT_EQ(panels.seen[3].defaultName, "Shoot");
    // Another extension is kept and the project's is added after it. The project's own extension
    // counts in upper case too, so it is not added twice.
    EXPECT_EQ(open_flow::withProjectExtension("/o/Shoot.json"), "/o/Shoot.json.qvdorvik");
    EXPECT_EQ(open_flow::withProjectExtension("/o/Shoot.QVDORVIK"), "/o/Shoot.QVDORVIK");
}

TEST(QuitGuard, QuitsAtOnceSavesFirstOrAsksAfterAFailedSave) {
    // With no hooks set there is nothing to save, so quitting goes ahead.
    EXPECT_TRUE(test::await(quit_guard::shouldQuit({})));

    bool dirty = true;
    int saves = 0, asked = 0;
    std::optional<QString> error;
    bool answer = false;
    // The hooks capture the variables above by reference, so changing dirty, error or answer
    // scripts the next call. The save hook is a coroutine lambda whose captures live in the
    // closure, so the hooks must outlast the awaited task.
    auto hooks = [&] {
        return QuitHooks{[&] { return dirty; },
                         [&]() -> QCoro::Task<void> {
                             ++saves;
                             if (!error) dirty = false;
                             co_return;
                         },
                         [&] { return error; },
                         [&](const QString& m) {
                             ++asked;
                             EXPECT_TRUE(m.startsWith("Save failed: disk full"));
                             return answer;
                         },
                         {}};
    };
    dirty = false;
    EXPECT_TRUE(test::await(quit_guard::shouldQuit(hooks())));
    EXPECT_EQ(saves, 0);
    dirty = true;
    EXPECT_TRUE(test::await(quit_guard::shouldQuit(hooks())));
    EXPECT_EQ(saves, 1);
    // A failed save leaves the project dirty and sets an error, so the question is asked and its
    // answer decides: first no, then yes, two questions in all.
    dirty = true;
    error = "Save failed: disk full";
    EXPECT_FALSE(test::await(quit_guard::shouldQuit(hooks())));
    answer = true;
    EXPECT_TRUE(test::await(quit_guard::shouldQuit(hooks())));
    EXPECT_EQ(asked, 2);

    // Edits safe in a copy whose report was seen: the project file could not take them, and nothing is asked.
    answer = false;
    error.reset();
    QuitHooks keptAside = hooks();
    // This save clears neither dirty nor sets an error. With answer false, a question would have
    // stopped the quit, so the true result and the unchanged count both show that none was asked.
    keptAside.flushAndSave = [&]() -> QCoro::Task<void> {
        ++saves;
        co_return;
    };
    keptAside.editsKeptAside = [] { return true; };
    EXPECT_TRUE(test::await(quit_guard::shouldQuit(std::move(keptAside))));
    EXPECT_EQ(asked, 2);
}

TEST(ShellTexts, TablesAndSmallTexts) {
    const auto& groups = keyboardShortcutGroups();
    QStringList titles;
    for (const auto& g : groups) titles << g.title;
    EXPECT_EQ(titles, (QStringList{"Playback", "Rate & flag", "Subclips & trim", "Reframe", "Select & edit", "Project"}));
    std::size_t rows = 0;
    for (const auto& g : groups) rows += g.items.size();
    EXPECT_EQ(rows, 31u);
    // A key range is stored as three entries with an en dash in the middle, not as one string.
    EXPECT_EQ(groups[1].items[1].keys, (QStringList{"1", QString(QChar(0x2013)), "5"}));
    EXPECT_EQ(tabTipFor(DorvikMode::review).text,
              "Rate and flag your clips. Press 1 to 5 to star, S to keep one for export, X to cut it.");
    EXPECT_EQ(tabTipFor(DorvikMode::color).symbol, "paintpalette");
    EXPECT_EQ(home_text::versionLine(std::nullopt), "v—");
    EXPECT_EQ(home_text::videoCount(1), "1 videos");
    EXPECT_EQ(home_text::projectCrumbToolTip("Import — Scanning"), "Dismiss import — scanning and return to the project");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Partial units are dropped: 7205 seconds is two hours and five seconds and reads as 2 hours.
    // Both times come from the same now, so the clock can't shift the result.
    EXPECT_EQ(home_text::relativeTime(now.addSecs(-2 * 3600 - 5), now), "2 hours ago");
    EXPECT_EQ(home_text::relativeTime(now.addSecs(-60), now), "1 minute ago");
}
