#include "app/MenuModel.h"

#include "app/CommandBus.h"
#include "model/Project.h"

namespace dorvik {

const MenuItemState* MenuState::item(MenuCommand command) const {
    for (const auto& group : menus)
        for (const auto& entry : group.items)
            if (entry && entry->command == command) return &*entry;
    return nullptr;
}

namespace menu {

MenuState state(const MenuInputs& in) {
    const bool open = in.projectOpen;
    const TextSizePreset preset = textsize::effective(in.textSizeRaw);
    using C = MenuCommand;
    auto item = [](C command, const char* label, const char* keys, bool enabled, QString tip = {}) {
        return std::optional<MenuItemState>(
            MenuItemState{command, QString::fromUtf8(label), QString::fromUtf8(keys), enabled, std::move(tip)});
    };
    const QString handoffTip = in.hasSelects
                                   ? QStringLiteral("Bundle selects + their media + cache into a portable .qvdorvik package")
                                   : QStringLiteral("Mark clips with the S flag in Review first");

    MenuState s;
    s.menus.push_back({QStringLiteral("Quivane Dorvik"),
                       {item(C::About, "About Quivane Dorvik", "", true),
                        item(C::CheckForUpdates, "Check for Updates…", "", true), std::nullopt,
                        item(C::Quit, "Quit Quivane Dorvik", "Ctrl+Q", true)}});
    s.menus.push_back({QStringLiteral("File"),
                       {item(C::NewProject, "New Project", "Ctrl+N", !open),
                        item(C::OpenProject, "Open Project…", "Ctrl+O", !open),
                        item(C::OpenRecent, "Open Recent", "", !open),
                        item(C::ImportFromSello, "Import from Sello…", "", !open), std::nullopt,
                        item(C::SaveProject, "Save Project", "Ctrl+S", open),
                        item(C::CloseProject, "Close Project", "Ctrl+Shift+W", open), std::nullopt,
                        item(C::ImportFootage, "Import Footage…", "Ctrl+I", open),
                        item(C::Export, "Export…", "Ctrl+E", open),
                        item(C::SelectsHandoff, "Selects Handoff…", "Ctrl+Shift+E", open && in.hasSelects, handoffTip)}});
    s.menus.push_back({QStringLiteral("View"),
                       {item(C::LargerText, "Larger Text", "Ctrl++", preset != TextSizePreset::Large),
                        item(C::SmallerText, "Smaller Text", "Ctrl+-", preset != TextSizePreset::Small),
                        item(C::ActualSize, "Actual Size", "Ctrl+0", preset != TextSizePreset::Default)}});
    s.menus.push_back(
        {QStringLiteral("Help"),
         {item(C::UserGuide, "Quivane Dorvik Help", "Ctrl+?", true), std::nullopt,
          item(C::Welcome, "Welcome", "", true),
          item(C::ResetTips, "Reset Tips", "", true, QStringLiteral("Show the per-tab tips again on your next visit to each tab"))}});
    s.recent = in.recentProjects;
    return s;
}

bool hasSelects(const Project* project) {
    if (!project) return false;
    for (const VideoItem& clip : project->videos)
        if (clip.selectedForExport) return true;
    for (const VideoItem& clip : project->videos)
        for (const Subclip& sub : clip.subclips)
            if (sub.selectedForExport) return true;
    return false;
}

std::optional<QString> notificationFor(MenuCommand c) {
    switch (c) {
        case MenuCommand::NewProject: return command::kNewProject;
        case MenuCommand::OpenProject: return command::kOpenProject;
        case MenuCommand::ImportFromSello: return command::kImportSelloSelects;
        case MenuCommand::ImportFootage: return command::kImport;
        case MenuCommand::Export: return command::kExport;
        case MenuCommand::SelectsHandoff: return command::kSelectsHandoff;
        case MenuCommand::Welcome: return command::kShowWelcomeTour;
        case MenuCommand::ResetTips: return command::kResetTips;
        default: return std::nullopt;
    }
}

std::optional<TextSizePreset> textSizeTarget(MenuCommand c, const QString& storedRaw) {
    const TextSizePreset current = textsize::effective(storedRaw);
    switch (c) {
        case MenuCommand::LargerText: return textsize::larger(current);
        case MenuCommand::SmallerText: return textsize::smaller(current);
        case MenuCommand::ActualSize: return TextSizePreset::Default;
        default: return std::nullopt;
    }
}

}  // namespace menu
}  // namespace dorvik
