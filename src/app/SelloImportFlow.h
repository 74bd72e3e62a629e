#pragma once
// Turning a selects file of Quivane Sello into a new project: an open panel for the triage file, a
// save panel for the project file, then the store's import, which nothing here waits for. Whatever
// goes wrong after the panels is the store's to report.
#include "app/FilePanels.h"

#include <filesystem>

namespace dorvik {

class ShellStore;

namespace sello_flow {

// The open panel's filters: every file first, since the store's import decides what is a triage file.
QStringList selloSelectsContentTypes();

FilePanelRequest selloSelectsPanelRequest();
FilePanelRequest selloProjectPanelRequest(const std::filesystem::path& triageFile);

// Step 1: the triage file; a cancel ends the flow.
void chooseSelloSelectsFile(FilePanels& panels, ShellStore& store);
// Step 2: the project file beside it, then the import starts and this returns at once.
void chooseSelloProjectDestination(const std::filesystem::path& triageFile, FilePanels& panels, ShellStore& store);

}  // namespace sello_flow
}  // namespace dorvik
