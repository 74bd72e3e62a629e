#pragma once
// The groups the keyboard shortcuts sheet lists: the review and reframe workspaces' key tables, the list's
// clicks and edit keys with the transcript's search key, and the project commands with the keys the menus
// give them. Derived from those tables, so the sheet shows no key that nothing answers.
#include "app/ShortcutTable.h"

#include <vector>

namespace dorvik {

const std::vector<ShortcutGroup>& keyboardShortcutGroups();

}  // namespace dorvik
