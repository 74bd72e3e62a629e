#pragma once
// The workspace window's output screen: the export sheet in Export mode and the selects hand-off sheet in
// Hand-off mode, each with a new view model every time it opens (also when the mode toggle swaps them).
#include "export/ExportEngine.h"
#include "output_ui/SelectsHandoffViewModel.h"
#include "workspace/views/ProjectWorkspaceWindow.h"

namespace dorvik {

class ProjectStore;
class Settings;
class TextScaler;

// The preferences (the hand-off's remembered destinations) must outlive the factory.
ProjectWorkspaceWindow::ScreenFactory exportScreenFactory(ProjectStore& store, ExportEngine::Services engineServices,
                                                          Settings& preferences, TextScaler* scaler,
                                                          SelectsHandoffViewModel::Services handoffServices = {});

}  // namespace dorvik
