/*
 * Converts the project's name from UTF-8 for display; a null project yields no value.
 */
#include "workspace/ProjectHeaderTexts.h"

#include "model/Project.h"

namespace dorvik::project_header {

std::optional<QString> projectName(const Project* project) {
    if (!project) return std::nullopt;
    return QString::fromStdString(project->name);
}

}  // namespace dorvik::project_header
