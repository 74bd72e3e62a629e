#include "workspace/ShortcutSheet.h"

#include "app/MenuModel.h"
#include "workspace/WorkspaceKeys.h"

namespace dorvik {
namespace {

// A row of menu commands, each shown with the menu's key.
ShortcutRow menuRow(const MenuState& menus, std::initializer_list<MenuCommand> commands, const QString& desc) {
    ShortcutRow row{{}, desc};
    for (MenuCommand command : commands)
        if (const MenuItemState* item = menus.item(command)) row.keys << item->shortcut;
    return row;
}

std::vector<ShortcutGroup> makeGroups() {
    std::vector<ShortcutGroup> groups;
    for (const KeyRow& row : workspace_keys::review().rows) {
        if (groups.empty() || groups.back().title != row.group) groups.push_back({row.group, {}});
        groups.back().items.push_back({row.caps, row.description});
    }
    using C = MenuCommand;
    const MenuState menus = menu::state(MenuInputs{});
    groups.push_back({QStringLiteral("Select & edit"),
                      {{{QStringLiteral("Ctrl-click")}, QStringLiteral("Toggle into selection")},
                       {{QStringLiteral("Shift-click")}, QStringLiteral("Extend selection over a range")},
                       menuRow(menus, {C::undo, C::redo}, QStringLiteral("Undo / redo"))}});
    groups.push_back({QStringLiteral("Project"),
                      {menuRow(menus, {C::importFootage}, QStringLiteral("Import")),
                       menuRow(menus, {C::export_}, QStringLiteral("Output (Export / Handoff)")),
                       menuRow(menus, {C::selectsHandoff}, QStringLiteral("Output → Handoff")),
                       menuRow(menus, {C::saveProject}, QStringLiteral("Save")),
                       menuRow(menus, {C::largerText, C::smallerText}, QStringLiteral("Larger / smaller text")),
                       menuRow(menus, {C::actualSize}, QStringLiteral("Reset text size")),
                       menuRow(menus, {C::userGuide}, QStringLiteral("User Guide")),
                       {{"?"}, QStringLiteral("This shortcuts sheet")}}});
    return groups;
}

}  // namespace

const std::vector<ShortcutGroup>& keyboardShortcutGroups() {
    static const std::vector<ShortcutGroup> groups = makeGroups();
    return groups;
}

}  // namespace dorvik
