#include "app/ShortcutTable.h"

namespace dorvik {

const std::vector<ShortcutGroup>& keyboardShortcutGroups() {
    static const std::vector<ShortcutGroup> groups = {
        {QStringLiteral("Playback"),
         {{{"Space"}, QStringLiteral("Play / pause")},
          {{"J", "K", "L"}, QStringLiteral("Shuttle back / pause / forward")},
          {{",", "."}, QStringLiteral("Step one frame")},
          {{QStringLiteral("←"), QStringLiteral("→")}, QStringLiteral("Seek ∓5 seconds")}}},
        {QStringLiteral("Rate & flag"),
         {{{"0"}, QStringLiteral("Clear rating")},
          {{"1", QStringLiteral("–"), "5"}, QStringLiteral("Set rating")},
          {{"F"}, QStringLiteral("Favorite")},
          {{"S"}, QStringLiteral("Select for Output")},
          {{"R"}, QStringLiteral("Reviewed")},
          {{"X"}, QStringLiteral("Reject")},
          {{"W"}, QStringLiteral("Mark Speech (enables transcribe)")}}},
        {QStringLiteral("Subclips & trim"),
         {{{"I", "O"}, QStringLiteral("Set in / out point")},
          {{QStringLiteral("Shift+I"), QStringLiteral("Shift+O")}, QStringLiteral("Nudge in / out")},
          {{"[", "]"}, QStringLiteral("Seek to in / out")},
          {{QStringLiteral("Enter")}, QStringLiteral("Apply trim / make subclip")},
          {{QStringLiteral("Backspace")}, QStringLiteral("Delete subclip / reject clip")},
          {{QStringLiteral("Esc")}, QStringLiteral("Exit subclip / clear selection")}}},
        {QStringLiteral("Reframe"),
         {{{"I", "O"}, QStringLiteral("Mark reframe in / out")}, {{"S", "E"}, QStringLiteral("Set pan Start / End")}}},
        {QStringLiteral("Select & edit"),
         {{{QStringLiteral("Ctrl-click")}, QStringLiteral("Toggle into selection")},
          {{QStringLiteral("Shift-click")}, QStringLiteral("Extend selection over a range")},
          {{QStringLiteral("Ctrl+Z"), QStringLiteral("Shift+Ctrl+Z")}, QStringLiteral("Undo / redo")},
          {{QStringLiteral("Ctrl+F")}, QStringLiteral("Search transcript")}}},
        {QStringLiteral("Project"),
         {{{QStringLiteral("Ctrl+I")}, QStringLiteral("Import")},
          {{QStringLiteral("Ctrl+E")}, QStringLiteral("Output (Export / Handoff)")},
          {{QStringLiteral("Shift+Ctrl+E")}, QStringLiteral("Output → Handoff")},
          {{QStringLiteral("Ctrl+S")}, QStringLiteral("Save")},
          {{QStringLiteral("Ctrl++"), QStringLiteral("Ctrl+-")}, QStringLiteral("Larger / smaller text")},
          {{QStringLiteral("Ctrl+0")}, QStringLiteral("Reset text size")},
          {{QStringLiteral("Ctrl+?")}, QStringLiteral("User Guide")},
          {{"?"}, QStringLiteral("This shortcuts sheet")}}},
    };
    return groups;
}

}  // namespace dorvik
