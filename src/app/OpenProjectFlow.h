#pragma once
// Picking a project file from disk: a project file is opened, a legacy ".quivane" file is first
// converted into a new project file at a place the user picks. The panels only collect locations;
// opening and converting are the store's work.
#include "app/FilePanels.h"

#include <filesystem>
#include <functional>

namespace dorvik {

struct ProjectOpenActions {
    std::function<void(const std::filesystem::path&)> open;
    std::function<void(const std::filesystem::path& legacy, const std::filesystem::path& destination)> importLegacy;
};

namespace open_flow {

FilePanelRequest openPanelRequest();
FilePanelRequest legacyImportPanelRequest(const std::filesystem::path& legacyFile);

// True for a file whose extension, lower-cased, is "quivane".
bool isLegacyProjectFile(const std::filesystem::path& file);
// Appends ".qvdorvik" unless the extension already is "qvdorvik" in any letter case.
std::filesystem::path withProjectExtension(const std::filesystem::path& chosen);

void openProjectWithPanel(FilePanels& panels, const ProjectOpenActions& actions);
void openOrImportProjectFile(const std::filesystem::path& file, FilePanels& panels, const ProjectOpenActions& actions);
void importLegacyProjectWithPanel(const std::filesystem::path& legacyFile, FilePanels& panels,
                                  const ProjectOpenActions& actions);

// Choosing a triage file from Quivane Sello and where its new project goes; `import` receives both.
FilePanelRequest selloTriagePanelRequest();
FilePanelRequest selloProjectPanelRequest(const std::filesystem::path& triageFile);
void importSelloSelectsWithPanels(
    FilePanels& panels,
    const std::function<void(const std::filesystem::path& triage, const std::filesystem::path& project)>& import);

}  // namespace open_flow
}  // namespace dorvik
