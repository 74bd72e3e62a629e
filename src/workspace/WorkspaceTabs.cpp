/*
 * Picks the mode bar's tabs out of kAll in table order and builds some of its texts; isOffered
 * currently accepts the mode of each entry, so offered returns the whole table.
 */
#include "workspace/WorkspaceTabs.h"

#include <string>

namespace dorvik::workspace_tabs {

bool isOffered(DorvikMode mode) {
    return mode == DorvikMode::review || mode == DorvikMode::transcript || mode == DorvikMode::reframe ||
           mode == DorvikMode::color;
}

std::vector<Tab> offered() {
    std::vector<Tab> tabs;
    for (const Tab& tab : kAll)
        if (isOffered(tab.mode)) tabs.push_back(tab);
    return tabs;
}

std::string accessibilityLabel(const Tab& tab) { return std::string(tab.title) + " mode"; }

const char* exportHelp(bool hasSelects) {
    return hasSelects ? "Export or hand off selects (Ctrl+E)" : "Mark clips with S in Review first, then Export or Handoff";
}

}  // namespace dorvik::workspace_tabs
