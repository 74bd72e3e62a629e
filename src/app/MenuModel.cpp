/*
 * Describes the menus as plain data and maps commands to their effects. state() builds a complete
 * MenuState from its inputs on each call and keeps nothing between calls, so a change shows only
 * after it is called again. A caller can then look up one entry by command with MenuState::item().
 * notificationFor() and textSizeTarget() cover separate sets of commands and answer nullopt for
 * those outside their set.
 */
#include "app/MenuModel.h"

#include "app/CommandBus.h"
#include "model/Project.h"

namespace dorvik {

// Returns the first match, skipping dividers, or null when no menu holds the command. The pointer
// leads into this object's own vectors, so it must not be used after the state is destroyed or its
// menus change.
const MenuItemState* MenuState::item(MenuCommand command) const {
    for (const auto& group : menus)
        for (const auto& entry : group.items)
            if (entry && entry->command == command) return &*entry;
    return nullptr;
}

namespace menu {

MenuState state(const MenuInputs& in) {
    const bool open = in.projectOpen;
    // Enablement is judged on the effective preset and not on the raw stored text, the same basis
    // textSizeTarget() steps from.
    const TextSizePreset preset = text_size::effective(in.textSizeRaw);
    using C = MenuCommand;
    // Labels are narrow literals with characters such as "…" in them, hence fromUtf8(). The result
    // is wrapped in an optional because a group's list uses nullopt for its dividers.
    auto item = [](C command, const char* label, const char* keys, bool enabled, QString tip = {}) {
        return std::optional<MenuItemState>(
            MenuItemState{command, QString::fromUtf8(label), QString::fromUtf8(keys), enabled, std::move(tip)});
    };
    // Reads through the optional without a check, so it may wrap only the result of item(), not a
    // divider. It changes its own copy of the entry.
    auto windowKey = [](std::optional<MenuItemState> entry) {
        entry->keyAnsweredByWindow = true;
        return entry;
    };
    // The tip follows hasSelects alone, whereas the item itself also needs an open project.
    const QString handoffTip = in.hasSelects
                                   ? QStringLiteral("Bundle selects + their media + cache into a portable .qvdorvik package")
                                   : QStringLiteral("Mark clips with the S flag in Review first");

    // Linux menus: Quit ends the File menu, Undo and Redo make the Edit menu, About and the update check
    // close the Help menu.
    MenuState s;
    // The open flag splits this menu: the commands that bring in a project are enabled only while
    // none is open, and those that work on one only while it is. Quit is enabled in both cases.
    s.menus.push_back({QStringLiteral("File"),
                       {item(C::newProject, "New Project", "Ctrl+N", !open),
                        item(C::openProject, "Open Project…", "Ctrl+O", !open),
                        item(C::openRecent, "Open Recent", "", !open),
                        item(C::importFromSello, "Import from Sello…", "", !open), std::nullopt,
                        item(C::saveProject, "Save Project", "Ctrl+S", open),
                        item(C::closeProject, "Close Project", "Shift+Ctrl+W", open), std::nullopt,
                        windowKey(item(C::importFootage, "Import Footage…", "Ctrl+I", open)),
                        windowKey(item(C::export_, "Export…", "Ctrl+E", open)),
                        item(C::selectsHandoff, "Selects Handoff…", "Shift+Ctrl+E", open && in.hasSelects, handoffTip),
                        std::nullopt, item(C::quit, "Quit", "Ctrl+Q", true)}});
    // canUndo and canRedo count only together with an open project, so flags left set without one
    // enable nothing.
    s.menus.push_back({QStringLiteral("Edit"),
                       {item(C::undo, "Undo", "Ctrl+Z", open && in.canUndo),
                        item(C::redo, "Redo", "Shift+Ctrl+Z", open && in.canRedo)}});
    // The command that would lead to the preset already in effect, or past the end of the range,
    // is off. At large, Larger Text is off and the other two are on; at default_, only Actual Size
    // is off.
    s.menus.push_back({QStringLiteral("View"),
                       {item(C::largerText, "Larger Text", "Ctrl++", preset != TextSizePreset::large),
                        item(C::smallerText, "Smaller Text", "Ctrl+-", preset != TextSizePreset::small),
                        item(C::actualSize, "Actual Size", "Ctrl+0", preset != TextSizePreset::default_)}});
    s.menus.push_back(
        {QStringLiteral("Help"),
         {item(C::userGuide, "Quivane Dorvik Help", "Ctrl+?", true), std::nullopt,
          item(C::welcome, "Welcome", "", true),
          item(C::resetTips, "Reset Tips", "", true, QStringLiteral("Show the per-tab tips again on your next visit to each tab")),
          std::nullopt, item(C::checkForUpdates, "Check for Updates…", "", true),
          item(C::about, "About Quivane Dorvik", "", true)}});
    // Copied in the order given and whether or not a project is open. An empty list does not
    // disable the Open Recent item, whose enablement depends on the open flag alone.
    s.recent = in.recentProjects;
    return s;
}

bool hasSelects(const Project* project) {
    if (!project) return false;
    for (const VideoItem& clip : project->videos)
        if (clip.selectedForExport) return true;
    // A marked subclip is enough even when its clip is not marked. Looking at the clips first only
    // avoids this nested walk when one of them already decides the answer.
    for (const VideoItem& clip : project->videos)
        for (const Subclip& sub : clip.subclips)
            if (sub.selectedForExport) return true;
    return false;
}

std::optional<QString> notificationFor(MenuCommand c) {
    switch (c) {
        case MenuCommand::newProject: return command::kNewProject;
        case MenuCommand::openProject: return command::kOpenProject;
        case MenuCommand::importFromSello: return command::kImportSelloSelects;
        case MenuCommand::importFootage: return command::kImport;
        case MenuCommand::export_: return command::kExport;
        case MenuCommand::selectsHandoff: return command::kSelectsHandoff;
        case MenuCommand::welcome: return command::kShowWelcomeTour;
        case MenuCommand::resetTips: return command::kResetTips;
        // Commands without a notification, such as saveProject, end here. A command added to the
        // enum ends here too, and because of the default label the compiler does not warn about
        // the absent case.
        default: return std::nullopt;
    }
}

std::optional<TextSizePreset> textSizeTarget(MenuCommand c, const QString& storedRaw) {
    const TextSizePreset current = text_size::effective(storedRaw);
    // The larger and smaller steps start from the effective preset, while actualSize gives
    // default_ whatever is stored.
    switch (c) {
        case MenuCommand::largerText: return text_size::larger(current);
        case MenuCommand::smallerText: return text_size::smaller(current);
        case MenuCommand::actualSize: return TextSizePreset::default_;
        default: return std::nullopt;
    }
}

}  // namespace menu
}  // namespace dorvik
