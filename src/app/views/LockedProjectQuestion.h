#pragma once
// The question asked before opening a project that another running instance may have open, as a modal message
// box. Cancel is its default button: Enter never opens the project anyway.
#include "store/ProjectLock.h"

#include <filesystem>

class QWidget;

namespace dorvik::locked_project {

// True when the user chooses to open the project anyway.
bool ask(QWidget* parent, const std::filesystem::path& projectFile, const ProjectLockInspection& found);

}  // namespace dorvik::locked_project
