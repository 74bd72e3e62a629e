#pragma once
// Creating a project from the New Project form: ask where it goes, make its folder when asked to,
// build the first record and hand it to the store, which writes it and makes it the open project.
#include "app/FilePanels.h"
#include "app/NewProjectForm.h"
#include "model/Project.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace dorvik {

class ShellStore;

namespace project_creation {

// The save panel's settings for a project name and the folder option.
FilePanelRequest savePanelRequest(const QString& trimmedName, bool createProjectFolder);

// The first record of a new project.
Project initialProject(const NewProjectDetails& details, const std::filesystem::path& file, Date now,
                       std::string id);

// Runs the whole routine; true when the new project is open (the form then closes). A cancelled panel
// changes nothing; a failure leaves no project open and the reason in the store's lastError.
// `setCreating` follows the form's busy state from the chosen location to the end.
QCoro::Task<bool> createProject(NewProjectForm& form, FilePanels& panels, ShellStore& store,
                                std::function<void(bool)> setCreating);

}  // namespace project_creation
}  // namespace dorvik
