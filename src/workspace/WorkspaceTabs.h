#pragma once
// The mode bar's fixed texts: the four workspace tabs in their order, which of them the window offers, and
// the Import and Export buttons' labels and help.
#include "model/DorvikMode.h"

#include <array>
#include <string>
#include <vector>

namespace dorvik::workspace_tabs {

struct Tab {
    DorvikMode mode;
    const char* title;
    const char* symbol;
};

inline constexpr std::array<Tab, 4> kAll{{
    {DorvikMode::review, "Review", "checkmark.seal"},
    {DorvikMode::transcript, "Transcript", "text.bubble"},
    {DorvikMode::reframe, "Reframe", "aspectratio"},
    {DorvikMode::color, "Color", "paintpalette"},
}};

// The tabs shown, in table order: a workspace is offered once its screen exists.
std::vector<Tab> offered();
bool isOffered(DorvikMode mode);

// "Review mode": the title and the word mode.
std::string accessibilityLabel(const Tab& tab);

inline constexpr const char* kImportLabel = "Import";
inline constexpr const char* kImportSymbol = "tray.and.arrow.down";
inline constexpr const char* kImportHelp = "Import footage (Ctrl+I)";
inline constexpr const char* kExportLabel = "Export";
inline constexpr const char* kExportSymbol = "square.and.arrow.up";
// The buttons' keys (portable key-sequence text). The File menu shows the same keys and leaves them to the
// buttons, so each is claimed once.
inline constexpr const char* kImportKey = "Ctrl+I";
inline constexpr const char* kExportKey = "Ctrl+E";

// The Export button's help: what it does, or what to do first while there is nothing to export.
const char* exportHelp(bool hasSelects);

}  // namespace dorvik::workspace_tabs
