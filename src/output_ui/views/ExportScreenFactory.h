#pragma once
// The workspace window's output screen: the export sheet, with a new view model each time it opens, while
// the window is in Export mode; nothing (the window's placeholder) in Hand-off mode.
#include "export/ExportEngine.h"
#include "workspace/views/ProjectWorkspaceWindow.h"

namespace dorvik {

class ProjectStore;
class TextScaler;

ProjectWorkspaceWindow::ScreenFactory exportScreenFactory(ProjectStore& store, ExportEngine::Services engineServices,
                                                          TextScaler* scaler);

}  // namespace dorvik
