#pragma once
// The menu commands: labels, key equivalents, enablement and help tags, computed from the open
// project and the stored text size each time either changes.
#include "app/TextSizePreset.h"

#include <QString>

#include <optional>
#include <vector>

namespace dorvik {

struct Project;

enum class MenuCommand {
    about,
    checkForUpdates,
    quit,
    newProject,
    openProject,
    openRecent,
    importFromSello,
    saveProject,
    closeProject,
    importFootage,
    export_,
    selectsHandoff,
    undo,
    redo,
    largerText,
    smallerText,
    actualSize,
    userGuide,
    welcome,
    resetTips,
};

struct RecentMenuEntry {
    QString title;     // the project's name as stored
    QString filePath;  // identifies the entry and is what opening it uses
};

struct MenuInputs {
    bool projectOpen = false;
    bool hasSelects = false;
    bool canUndo = false;
    bool canRedo = false;
    QString textSizeRaw = QStringLiteral("default");
    std::vector<RecentMenuEntry> recentProjects;  // newest first
};

struct MenuItemState {
    MenuCommand command;
    QString label;
    QString shortcut;  // portable key-sequence text ("Shift+Ctrl+E"); empty for none
    bool enabled = true;
    QString toolTip;
    // The project window's button of the same command answers the key; the menu only shows it, so that
    // the key is not claimed twice.
    bool keyAnsweredByWindow = false;
};

struct MenuGroup {
    QString menuTitle;
    std::vector<std::optional<MenuItemState>> items;  // nullopt is a divider
};

struct MenuState {
    std::vector<MenuGroup> menus;
    // The "Open Recent" submenu; empty means it shows the inert "No recent projects" item.
    std::vector<RecentMenuEntry> recent;

    const MenuItemState* item(MenuCommand command) const;
};

namespace menu {
inline const QString kNoRecentProjects = QStringLiteral("No recent projects");

MenuState state(const MenuInputs& inputs);

// True when a clip, or failing that a subclip, of the project is marked for export; false without one.
bool hasSelects(const Project* project);

// The notification a command posts, if it is one of the posting commands.
std::optional<QString> notificationFor(MenuCommand command);

// The preset a text-size command stores, given the stored raw value.
std::optional<TextSizePreset> textSizeTarget(MenuCommand command, const QString& storedRaw);
}  // namespace menu

}  // namespace dorvik
