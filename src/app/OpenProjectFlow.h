#pragma once
// Picking a project file from disk: a project file is opened, a legacy ".quivane" file is first
// converted into a new project file at a place the user picks. The panels only collect locations;
// opening and converting are the store's work.
#include "app/FilePanels.h"

#include <filesystem>
#include <functional>
#include <optional>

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
// The save panels' filters for a project file.
QStringList projectFileContentTypes();
// Asks the save panel for a new project file's location and completes its extension. An existing file
// at the completed location, which the panel never confirmed, is replaced only when the user agrees;
// none when the panel is cancelled or the user keeps the file.
std::optional<std::filesystem::path> chooseProjectFileLocation(FilePanels& panels, const FilePanelRequest& request);

void openProjectWithPanel(FilePanels& panels, const ProjectOpenActions& actions);
void openOrImportProjectFile(const std::filesystem::path& file, FilePanels& panels, const ProjectOpenActions& actions);
void importLegacyProjectWithPanel(const std::filesystem::path& legacyFile, FilePanels& panels,
                                  const ProjectOpenActions& actions);

}  // namespace open_flow
}  // namespace dorvik
