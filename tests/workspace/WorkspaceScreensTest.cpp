/*
 * Drives WorkspaceScreens through bus commands, direct calls and the view's flags, and checks
 * which screen results. The fixture joins a store, its view, preferences in a temporary folder and
 * a manual clock, so message lifetimes pass without real waiting. Export marks are made by setting
 * an edited copy of the project on the store. A last test checks the workspace tab table on its
 * own, without the fixture.
 */
#include "workspace/WorkspaceScreens.h"

#include "app/CommandBus.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"
#include "store/ManualClock.h"
#include "support/TempFiles.h"
#include "workspace/WorkspaceRig.h"
#include "workspace/WorkspaceTabs.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace std::chrono_literals;
using workspace_test::clip;
using workspace_test::sub;
using Screen = WorkspaceScreens::Screen;

namespace {

struct ScreensFixture : ::testing::Test {
    // By default clip a has one subclip not marked for export and clip b has none, so a test
    // starts without selects.
    explicit ScreensFixture(std::vector<VideoItem> clips = {clip("a", {sub("s1", 1)}), clip("b")}) : ws(std::move(clips)) {}

    test::TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    // The order of these members matters: the screens take the view, the preferences and the
    // clock, so all three must be built before them and outlive them.
    workspace_test::WorkspaceRig ws;
    WorkspaceScreens screens{ws.view, preferences, clock};
    CommandBus bus;

    TestProjectStore& store() { return ws.rig.store; }
    void markClipSelected(const std::string& id) {
        // Edits a copy and sets it back whole, so the change reaches the store as a new project.
        Project p = ws.project();
        p.videos.editById(id, [](VideoItem& c) { c.selectedForExport = true; });
        store().setProject(p);
    }
    void markSubclipSelected(const std::string& clipId) {
        Project p = ws.project();
        // Needs a clip with at least one subclip: a qualifies in the default project, b does not.
        p.videos.editById(clipId, [](VideoItem& c) { c.subclips.front().selectedForExport = true; });
        store().setProject(p);
    }
};

}  // namespace

TEST_F(ScreensFixture, OutputCommandsNeedSelectsAndAreDroppedWhileAnotherScreenIsUp) {
    screens.observeCommands(&bus);
    EXPECT_FALSE(screens.hasSelects());
    bus.post(command::kExport);
    bus.post(command::kSelectsHandoff);
    EXPECT_EQ(screens.screen(), Screen::workspace) << "nothing marked for export: no output screen, no message";

    markSubclipSelected("a");
    EXPECT_TRUE(screens.hasSelects()) << "one subclip marked is enough";
    bus.post(command::kSelectsHandoff);
    EXPECT_EQ(screens.screen(), Screen::output);
    EXPECT_EQ(ws.view.flags().outputSubMode(), OutputSubMode::handoff);
    bus.post(command::kImport);
    EXPECT_EQ(screens.screen(), Screen::output) << "import is dropped while an output screen is up";

    // Leaves the output screen but not its sub mode, which is still handoff. The next check
    // therefore shows that openExport() sets the mode itself.
    ws.view.flags().isExporting.set(false);
    screens.openExport();
    EXPECT_EQ(ws.view.flags().outputSubMode(), OutputSubMode::export_) << "the Export button always opens export";
    ws.view.flags().isExporting.set(false);

    bus.post(command::kImport);
    EXPECT_EQ(screens.screen(), Screen::import);
    bus.post(command::kExport);
    // The subclip is still marked, so it is the import screen that blocks the export here, not a
    // lack of selects.
    EXPECT_TRUE(!ws.view.flags().isExporting()) << "output commands are dropped while the import screen is up";
}

TEST_F(ScreensFixture, CommandsCountOnlyWhileObserved) {
    // With b marked an export could go ahead, so a screen that stays put below means the command
    // was not heard.
    markClipSelected("b");
    bus.post(command::kImport);
    EXPECT_EQ(screens.screen(), Screen::workspace);
    screens.observeCommands(&bus);
    // Passing null ends the observation, so the export posted next has no effect.
    screens.observeCommands(nullptr);
    bus.post(command::kExport);
    EXPECT_EQ(screens.screen(), Screen::workspace);
    screens.observeCommands(&bus);
    screens.observeCommands(&bus);  // observing again does not double the reactions
    bus.post(command::kImport);
    EXPECT_EQ(screens.screen(), Screen::import);
    EXPECT_TRUE(ws.view.flags().isExporting() == false);
}

TEST_F(ScreensFixture, ImportScreenWinsWhenBothFlagsAreSet) {
    // Both flags are set directly, since the commands would drop the second request while the
    // first screen is up.
    ws.view.flags().isExporting.set(true);
    ws.view.flags().isImporting.set(true);
    EXPECT_EQ(screens.screen(), Screen::import);
}

TEST_F(ScreensFixture, SwitchingTheWorkspaceKeepsSelectionAndMarks) {
    ws.view.selectClip(ws.clipById("a"));
    ws.view.enterSubclip(ws.clipById("a").subclips.front());
    // The multi-selection holds b while a is the selected clip, so the checks below can tell the
    // two apart.
    ws.view.selection().multiSelectedClipIds.set({"b"});
    screens.switchWorkspace(DorvikMode::color);
    EXPECT_EQ(ws.view.reviewState().dorvikMode(), DorvikMode::color);
    EXPECT_EQ(ws.view.reviewState().selectedVideoId(), "a");
    EXPECT_EQ(ws.view.selection().activeSubclipId(), "s1");
    EXPECT_EQ(ws.view.selection().multiSelectedClipIds(), std::set<std::string>{"b"});
}

TEST_F(ScreensFixture, DismissedTipStaysDismissedForItsWorkspaceOnly) {
    EXPECT_TRUE(screens.showsTabTip());
    screens.dismissTabTip();
    EXPECT_FALSE(screens.showsTabTip());
    EXPECT_EQ(ws.view.flags().tabTipNonce(), 1);
    // A second object over the same settings shows that the dismissal was stored there and not
    // just held by the first.
    AppPreferences reread{settings};
    EXPECT_TRUE(reread.hasSeenTabTip(DorvikMode::review));
    screens.switchWorkspace(DorvikMode::transcript);
    EXPECT_TRUE(screens.showsTabTip());
}

TEST_F(ScreensFixture, StatusMessageClearsAfterItsOwnLifetimeUnlessReplaced) {
    store().setStatusMessage(QStringLiteral("first"));
    screens.autoClearStatusMessage(QStringLiteral("first"));
    // The first message would run out at 2.8 s. The second arrives at 2 s and runs out at 4.8 s,
    // so it must still stand at 4 s, after the first wait has ended, and be gone after another 0.8
    // s.
    clock->advanceBy(2s);
    store().setStatusMessage(QStringLiteral("second"));
    screens.autoClearStatusMessage(QStringLiteral("second"));
    clock->advanceBy(2s);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("second")) << "the second message gets a full 2.8 s";
    clock->advanceBy(800ms);
    EXPECT_EQ(store().statusMessage(), std::nullopt);

    // A wait that finds another message in place leaves it alone.
    store().setStatusMessage(QStringLiteral("third"));
    screens.autoClearStatusMessage(QStringLiteral("third"));
    store().setStatusMessage(QStringLiteral("fourth"));
    // Three seconds pass the 2.8 s of the third message. No clearing was asked for the fourth, so
    // it stays until it is dismissed by hand.
    clock->advanceBy(3s);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("fourth"));

    screens.dismissStatusMessage();
    EXPECT_EQ(store().statusMessage(), std::nullopt);

    // A long message (an open's notices) stays until it can have been read.
    const QString notice(200, QLatin1Char('x'));
    store().setStatusMessage(notice);
    screens.autoClearStatusMessage(notice);
    // Two hundred characters are still shown at 9 s and gone by 10 s, where a short message lasts
    // 2.8 s.
    clock->advanceBy(9s);
    EXPECT_EQ(store().statusMessage(), notice);
    clock->advanceBy(1s);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
}

TEST(WorkspaceTabs, BuiltWorkspacesAreOfferedInTheTablesOrderAndTextsFollowTheTable) {
    const auto offered = workspace_tabs::offered();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0].mode, DorvikMode::review);
    EXPECT_EQ(offered[1].mode, DorvikMode::transcript);
    EXPECT_EQ(offered[2].mode, DorvikMode::reframe);
    EXPECT_EQ(offered[3].mode, DorvikMode::color);
    EXPECT_TRUE(workspace_tabs::isOffered(DorvikMode::color));
    EXPECT_EQ(workspace_tabs::accessibilityLabel(workspace_tabs::kAll[3]), "Color mode");
    // Without selects the help explains how to mark clips, and with them it names the shortcut.
    EXPECT_STREQ(workspace_tabs::exportHelp(false), "Mark clips with S in Review first, then Export or Handoff");
    EXPECT_STREQ(workspace_tabs::exportHelp(true), "Export or hand off selects (Ctrl+E)");
}
