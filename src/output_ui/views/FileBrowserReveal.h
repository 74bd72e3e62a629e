#pragma once
// Shows a file or folder in the desktop's file browser: an existing item selected in its folder (through the
// file manager's D-Bus interface), else the folder that would hold it. When no file manager can be started
// the user is told so in a message over the active window, rather than left with a button that does nothing.
#include <filesystem>

namespace dorvik {

void revealInFileBrowser(const std::filesystem::path& path);
// Opens a folder in the desktop's file browser, with the same message when nothing can open it.
void openInFileBrowser(const std::filesystem::path& folder);

}  // namespace dorvik
