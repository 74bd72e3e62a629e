/*
 * Exercises the menu as a value computed from plain inputs. A test fills MenuInputs, calls
 * menu::state and reads the MenuState it gets back: single items by command, the menus in their
 * order, and the recent projects. Nothing is shown on screen, and a changed input needs another
 * menu::state call. The text size and CommandBus tests go one step further, to what a chosen
 * command leads to: a new size, or a named notification sent out as a signal.
 */
#include "app/CommandBus.h"
#include "app/MenuModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace dorvik;
using C = MenuCommand;

namespace {
// The lookup result is used without a check, so ask only about commands that the menus contain.
bool enabled(const MenuState& s, C c) { return s.item(c)->enabled; }
}  // namespace

TEST(MenuModel, WithoutProjectOnlyTheWaysIntoAProjectAreEnabled) {
    // Default inputs have to mean no open project and no recent projects, as the expectations
    // below rest on that.
    const MenuState s = menu::state({});
    // openRecent is expected to be on although the recent list is empty here, so its enabled flag
    // does not depend on there being entries.
    for (C c : {C::newProject, C::openProject, C::openRecent, C::importFromSello, C::checkForUpdates, C::userGuide,
                C::welcome, C::resetTips})
        EXPECT_TRUE(enabled(s, c)) << static_cast<int>(c);
    for (C c : {C::saveProject, C::closeProject, C::importFootage, C::export_, C::selectsHandoff})
        EXPECT_FALSE(enabled(s, c)) << static_cast<int>(c);
    // The tooltip depends on the state: while the item is off it tells how to get it enabled, and
    // in the next test it describes the package instead.
    EXPECT_EQ(s.item(C::selectsHandoff)->toolTip, "Mark clips with the S flag in Review first");
    EXPECT_TRUE(s.recent.empty());
}

TEST(MenuModel, WithProjectTheProjectCommandsAreEnabledAndHandoffNeedsSelects) {
    MenuInputs in;
    in.projectOpen = true;
    MenuState s = menu::state(in);
    // The ways into a project go off while one is open, the reverse of the previous test, so
    // leaving the project comes before entering another.
    for (C c : {C::newProject, C::openProject, C::openRecent, C::importFromSello}) EXPECT_FALSE(enabled(s, c));
    for (C c : {C::saveProject, C::closeProject, C::importFootage, C::export_}) EXPECT_TRUE(enabled(s, c));
    EXPECT_FALSE(enabled(s, C::selectsHandoff));

    // An open project alone was not enough for the handoff. With selects added as the second
    // condition, the state is computed again from the same inputs.
    in.hasSelects = true;
    s = menu::state(in);
    EXPECT_TRUE(enabled(s, C::selectsHandoff));
    EXPECT_EQ(s.item(C::selectsHandoff)->toolTip,
              "Bundle selects + their media + cache into a portable .qvdorvik package");
    // Shortcuts are compared as text, so the order of the modifiers counts: "Ctrl+Shift+E" would
    // fail here.
    EXPECT_EQ(s.item(C::selectsHandoff)->shortcut, "Shift+Ctrl+E");
    EXPECT_EQ(s.item(C::closeProject)->shortcut, "Shift+Ctrl+W");
}

TEST(MenuModel, LinuxMenusHoldQuitInFileUndoInEditAndAboutInHelp) {
    MenuInputs in;
    in.projectOpen = true;
    const MenuState s = menu::state(in);
    // One inner list per menu, in menu order. An empty optional marks a slot without a command,
    // which keeps the gaps between item groups visible to the comparison.
    std::vector<std::vector<std::optional<C>>> layout;
    QStringList titles;
    for (const MenuGroup& group : s.menus) {
        titles << group.menuTitle;
        auto& commands = layout.emplace_back();
        // The command is wrapped in an optional explicitly because a bare command and std::nullopt
        // have no common type for the conditional operator.
        for (const auto& item : group.items) commands.push_back(item ? std::optional<C>(item->command) : std::nullopt);
    }
    const auto none = std::optional<C>();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Help"}));
    // Comparing whole lists pins the order and the place of each gap, so moving an item or
    // dropping a gap fails just as a missing command does.
    EXPECT_EQ(layout[0], (std::vector<std::optional<C>>{C::newProject, C::openProject, C::openRecent, C::importFromSello, none,
                                                         C::saveProject, C::closeProject, none, C::importFootage, C::export_,
                                                         C::selectsHandoff, none, C::quit}));
    EXPECT_EQ(layout[1], (std::vector<std::optional<C>>{C::undo, C::redo}));
    EXPECT_EQ(layout[3], (std::vector<std::optional<C>>{C::userGuide, none, C::welcome, C::resetTips, none,
                                                         C::checkForUpdates, C::about}));
    EXPECT_EQ(s.item(C::quit)->shortcut, "Ctrl+Q");
    EXPECT_EQ(s.item(C::undo)->shortcut, "Ctrl+Z");
    EXPECT_EQ(s.item(C::redo)->shortcut, "Shift+Ctrl+Z");

    // The project window's Import and Export buttons answer their keys; the menu only shows them.
    for (const MenuGroup& group : s.menus)
        for (const auto& item : group.items)
            if (item) {
                // Equality checks both directions: the flag must be set for these two commands and
                // clear for the rest. A key bound twice in one window is ambiguous to Qt, which
                // then does not trigger either binding normally.
                EXPECT_EQ(item->keyAnsweredByWindow, item->command == C::importFootage || item->command == C::export_)
                    << item->label.toStdString();
            }
}

TEST(MenuModel, UndoAndRedoFollowTheProjectsHistory) {
    struct Case {
        bool open, canUndo, canRedo, undoOn, redoOn;
    };
    // The last row is the special one: the history offers both undo and redo, but no project is
    // open, so both stay off.
    const Case cases[] = {{false, false, false, false, false}, {true, false, false, false, false},
                          {true, true, false, true, false},    {true, false, true, false, true},
                          {false, true, true, false, false}};
    for (const Case& c : cases) {
        MenuInputs in;
        in.projectOpen = c.open;
        in.canUndo = c.canUndo;
        in.canRedo = c.canRedo;
        const MenuState s = menu::state(in);
        // The three streamed flags identify the failing row, for example 011 for a closed project
        // with both histories filled.
        EXPECT_EQ(enabled(s, C::undo), c.undoOn) << c.open << c.canUndo << c.canRedo;
        EXPECT_EQ(enabled(s, C::redo), c.redoOn) << c.open << c.canUndo << c.canRedo;
    }
}

TEST(MenuModel, RecentProjectsKeepOrderAndDuplicateNames) {
    MenuInputs in;
    // Same name, different folders. Merging entries by name would lose the second project, so the
    // path is what tells them apart.
    in.recentProjects = {{"Shoot", "/a/Shoot.qvdorvik"}, {"Shoot", "/b/Shoot.qvdorvik"}};
    const MenuState s = menu::state(in);
    ASSERT_EQ(s.recent.size(), 2u);
    EXPECT_EQ(s.recent[1].filePath, "/b/Shoot.qvdorvik");
}

TEST(MenuModel, TextSizeLadder) {
    struct Case {
        const char* stored;
        bool largerOn, smallerOn, actualOn;
        const char* larger;
        const char* smaller;
    };
    // The ladder is small, default, large, and a step past either end stays put: from "large",
    // larger gives "large" again and its item is off. Matching is case-sensitive, so "Large" is as
    // unknown as "huge", and both behave like "default".
    const Case cases[] = {{"small", true, false, true, "default", "small"},
                          {"default", true, true, false, "large", "small"},
                          {"large", false, true, true, "large", "default"},
                          {"Large", true, true, false, "large", "small"},
                          {"huge", true, true, false, "large", "small"}};
    for (const Case& c : cases) {
        MenuInputs in;
        in.textSizeRaw = c.stored;
        const MenuState s = menu::state(in);
        EXPECT_EQ(enabled(s, C::largerText), c.largerOn) << c.stored;
        EXPECT_EQ(enabled(s, C::smallerText), c.smallerOn) << c.stored;
        EXPECT_EQ(enabled(s, C::actualSize), c.actualOn) << c.stored;
        // A target exists even where the matching item is disabled, as with largerText at "large",
        // so the result can be dereferenced for each row.
        EXPECT_EQ(text_size::rawValue(*menu::textSizeTarget(C::largerText, c.stored)), c.larger) << c.stored;
        EXPECT_EQ(text_size::rawValue(*menu::textSizeTarget(C::smallerText, c.stored)), c.smaller) << c.stored;
        EXPECT_EQ(text_size::rawValue(*menu::textSizeTarget(C::actualSize, c.stored)), "default");
    }
    // Unknown text falls back to the default scale here too: "Large" gives 1.12, not 1.28. The
    // last check applies the factor to a size of 12, and 12 * 1.28 = 15.36.
    EXPECT_DOUBLE_EQ(text_size::scaleForRaw("small"), 1.0);
    EXPECT_DOUBLE_EQ(text_size::scaleForRaw("default"), 1.12);
    EXPECT_DOUBLE_EQ(text_size::scaleForRaw("large"), 1.28);
    EXPECT_DOUBLE_EQ(text_size::scaleForRaw("Large"), 1.12);
    EXPECT_DOUBLE_EQ(12 * text_size::scaleForRaw("large"), 15.36);
}

TEST(CommandBus, PostsEachOfTheEightNamesSynchronously) {
    CommandBus bus;
    // The spy has to be connected before the first post. No event loop runs between the posts and
    // the counts, so a queued delivery would leave the counts at zero.
    QSignalSpy spy(&bus, &CommandBus::posted);
    int welcome = 0;
    QObject::connect(&bus, &CommandBus::showWelcomeTourRequested, [&] { ++welcome; });
    for (const QString& name : command::allNames()) {
        EXPECT_TRUE(name.startsWith("Quivane.") && name.endsWith("Requested"));
        EXPECT_TRUE(bus.post(name));
    }
    EXPECT_EQ(spy.count(), 8);
    EXPECT_EQ(welcome, 1);
    // This name has the right prefix and suffix and is still refused, so post goes by the known
    // names and not by their pattern.
    EXPECT_FALSE(bus.post("Quivane.SomethingElseRequested"));
    for (C c : {C::newProject, C::openProject, C::importFromSello, C::importFootage, C::export_, C::selectsHandoff,
                C::welcome, C::resetTips})
        EXPECT_TRUE(menu::notificationFor(c).has_value());
    EXPECT_EQ(*menu::notificationFor(C::importFromSello), "Quivane.ImportSelloSelectsRequested");
    // A command without a notification yields an empty optional, so callers must test the result
    // before dereferencing it.
    EXPECT_FALSE(menu::notificationFor(C::saveProject).has_value());
}
