#pragma once
// Shows a file or folder in the desktop's file browser: an existing item selected in its folder (through the
// file manager's D-Bus interface), else the folder that would hold it. Failures are not reported.
#include <filesystem>

namespace dorvik {

void revealInFileBrowser(const std::filesystem::path& path);
// Opens a folder in the desktop's file browser. Failures are not reported.
void openInFileBrowser(const std::filesystem::path& folder);

}  // namespace dorvik
