/*
 * Builds the list of shortcut groups that the sheet shows. Rows come first from the review and
 * reframe key tables, then from two groups written here, whose menu rows take their keys from the
 * menu model. The result is built once and shared by all callers.
 */
#include "workspace/ShortcutSheet.h"

#include "app/MenuModel.h"
#include "transcript_ui/TranscriptTexts.h"
#include "workspace/WorkspaceKeys.h"

namespace dorvik {
namespace {

// A row of menu commands, each shown with the menu's key.
ShortcutRow menuRow(const MenuState& menus, std::initializer_list<MenuCommand> commands, const QString& desc) {
    // A command the menu does not have adds no key, but the row stays with its description.
    ShortcutRow row{{}, desc};
    for (MenuCommand command : commands)
        if (const MenuItemState* item = menus.item(command)) row.keys << item->shortcut;
    return row;
}

// The rows of a key table, grouped as the table groups them; groups already listed are left out.
void addKeyTable(std::vector<ShortcutGroup>& groups, const KeyTable& table) {
    // Only groups from before this call count as listed; otherwise a group's second row would be
    // dropped as a repeat of its first.
    const std::size_t before = groups.size();
    for (const KeyRow& row : table.rows) {
        bool listed = false;
        for (std::size_t i = 0; i < before; ++i) listed = listed || groups[i].title == row.group;
        if (listed) continue;
        // Rows of one group must be adjacent in the table: titles A, B, A would give two groups
        // called A. The size test also keeps back() off an empty vector.
        if (groups.size() == before || groups.back().title != row.group) groups.push_back({row.group, {}});
        groups.back().items.push_back({row.caps, row.description});
    }
}

std::vector<ShortcutGroup> makeGroups() {
    std::vector<ShortcutGroup> groups;
    // The reframe table repeats the playback keys; only its own group is added.
    addKeyTable(groups, workspace_keys::review());
    // Must follow the review table, whose version of a shared group is the one kept.
    addKeyTable(groups, workspace_keys::reframe());
    using C = MenuCommand;
    const MenuState menus = menu::state(MenuInputs{});
    groups.push_back({QStringLiteral("Select & edit"),
                      {{{QStringLiteral("Ctrl-click")}, QStringLiteral("Toggle into selection")},
                       {{QStringLiteral("Shift-click")}, QStringLiteral("Extend selection over a range")},
                       menuRow(menus, {C::undo, C::redo}, QStringLiteral("Undo / redo")),
                       {{transcript_texts::kFocusSearchKey}, QStringLiteral("Search transcript")}}});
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
    // Built on the first call and never rebuilt, so the returned reference stays valid until the
    // program exits.
    static const std::vector<ShortcutGroup> groups = makeGroups();
    return groups;
}

}  // namespace dorvik
